/*
 * Translates between Qt's widget events and the kit's window interface. QtWindowWidget turns
 * incoming events into calls on NativeWindowEvents, and QtNativeWindow turns the kit's requests
 * into widget calls. The two have separate lifetimes: QtNativeWindow holds the widget through a
 * QPointer, which becomes null if Qt deletes it, and the widget holds a plain events pointer that
 * Forget clears. That is why methods on both sides test their pointer first. Teardown cuts the
 * event path, hides the widget and leaves its deletion to the event loop.
 */
#include "qt_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <QWindow>

#include "qt_accessible.h"
#include "qt_canvas.h"
#include "qt_convert.h"

namespace kit::detail {

namespace {

// Rounds down rather than towards zero: -0.4 becomes -1, so a point just outside the left or top
// edge does not turn into one inside the window.
Point PosOf(const QPointF& p) {
  return Point{static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))};
}

// Move events carry no button of their own in Qt, so they come out as None.
MouseButton ButtonOf(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return MouseButton::Left;
    case Qt::RightButton:
      return MouseButton::Right;
    case Qt::MiddleButton:
      return MouseButton::Middle;
    default:
      return MouseButton::None;
  }
}

// Shift+Tab arrives from Qt as Backtab and is folded into Tab here; keyPressEvent sets the shift
// flag to keep the direction. Letters come out as Other and travel in KeyEvent's letter field.
Key KeyOf(int key) {
  switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return Key::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return Key::Enter;
    case Qt::Key_Escape:
      return Key::Escape;
    case Qt::Key_Space:
      return Key::Space;
    case Qt::Key_Left:
      return Key::Left;
    case Qt::Key_Right:
      return Key::Right;
    case Qt::Key_Up:
      return Key::Up;
    case Qt::Key_Down:
      return Key::Down;
    case Qt::Key_Home:
      return Key::Home;
    case Qt::Key_End:
      return Key::End;
    case Qt::Key_Backspace:
      return Key::Backspace;
    case Qt::Key_Delete:
      return Key::Delete;
    case Qt::Key_PageUp:
      return Key::PageUp;
    case Qt::Key_PageDown:
      return Key::PageDown;
    case Qt::Key_F4:
      return Key::F4;
    default:
      return Key::Other;
  }
}

}  // namespace

// The widget gets no Qt parent even when there is an owner, so its lifetime is in the hands of
// QtNativeWindow alone.
QtWindowWidget::QtWindowWidget(NativeWindowEvents* events, const NativeWindowOptions& options)
    : QWidget(nullptr, options.popup
                           ? Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint
                           : Qt::Window | Qt::FramelessWindowHint),
      events_(events),
      accessTree_(std::make_shared<QtAccessTree>(*this, events, options.accessRole)) {
  if (options.translucent) setAttribute(Qt::WA_TranslucentBackground);
  // Without tracking, Qt sends move events only while a button is held down.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setWindowTitle(ToQt(options.title));
  setObjectName(ToQt(options.className));
  // Sizes below 1 are raised to 1, as they are in QtNativeWindow::Resize.
  resize(std::max(1, options.size.cx), std::max(1, options.size.cy));
}

// The tree is shared and may outlive the widget it was given, so it is told here as well. After
// QtWindowWidget::Forget this is its second call, which the tree has to accept.
QtWindowWidget::~QtWindowWidget() { accessTree_->Forget(); }

void QtWindowWidget::Forget() {
  KillAllTimers();
  events_ = nullptr;
  accessTree_->Forget();
}

bool QtWindowWidget::SetTimer(std::uint32_t id, std::uint32_t periodMs) {
  if (!events_) return false;
  // A reference into the map: a new id creates a null slot, which the assignment below fills. For
  // a known id the existing timer just restarts with the new period, so the signal is never
  // connected twice.
  QTimer*& timer = timers_[id];
  if (!timer) {
    timer = new QTimer(this);
    QObject::connect(timer, &QTimer::timeout, this, [this, id] {
      if (events_) events_->OnTimer(id);
    });
  }
  // A QTimer with interval 0 fires on every pass of the event loop, so the shortest period is 1
  // ms.
  timer->start(static_cast<int>(std::max<std::uint32_t>(1, periodMs)));
  return true;
}

bool QtWindowWidget::KillTimer(std::uint32_t id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return false;
  it->second->stop();
  // OnTimer may kill the very timer that is firing, so the object has to survive until its signal
  // has returned.
  it->second->deleteLater();
  timers_.erase(it);
  return true;
}

void QtWindowWidget::KillAllTimers() {
  for (auto& [id, timer] : timers_) {
    timer->stop();
    timer->deleteLater();
  }
  timers_.clear();
}

bool QtWindowWidget::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::ToolTip: {
      auto* help = static_cast<QHelpEvent*>(event);
      // With no events receiver the tip is empty, which hides a tip still on show just as a spot
      // without one does.
      const std::u16string tip = events_ ? events_->ToolTipAt(PosOf(help->pos())) : u"";
      if (tip.empty()) {
        QToolTip::hideText();
        event->ignore();
      } else {
        QToolTip::showText(help->globalPos(), ToQt(tip), this);
      }
      return true;
    }
    case QEvent::KeyPress:
      // Tab belongs to the kit's focus order, not to Qt's chain of child widgets.
      if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab ||
          static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backtab) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
      }
      break;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
      // The base class still handles the event afterwards. The widget is there for it even if the
      // handler destroys the QtNativeWindow, whose destructor only schedules the deletion.
      if (events_) events_->OnActivation(event->type() == QEvent::WindowActivate);
      break;
    // Qt sends this when the window's screen changes, and the new screen may have another pixel
    // ratio.
    case QEvent::ScreenChangeInternal:
      if (events_) events_->OnDpiChanged();
      break;
    default:
      break;
  }
  return QWidget::event(event);
}

void QtWindowWidget::paintEvent(QPaintEvent* event) {
  if (!events_) return;
  QPainter painter(this);
  QtCanvas canvas(painter);
  // The rectangle is the area needing repaint, not the whole window. Painter and canvas end with
  // this call, so the receiver must not keep the canvas.
  events_->OnPaint(canvas, FromQRect(event->rect()));
}

void QtWindowWidget::Pointer(PointerAction action, QMouseEvent* event) {
  if (!events_) return;
  // The handler may destroy the kit's window and so this widget's delivery: nothing after it.
  events_->OnPointer(PointerEvent{action, PosOf(event->position()), ButtonOf(event->button()), 0});
}

void QtWindowWidget::mousePressEvent(QMouseEvent* event) {
  // A popup sees the presses outside it too: Qt's own handling closes it then.
  if (windowType() == Qt::Popup && !rect().contains(event->position().toPoint())) {
    QWidget::mousePressEvent(event);
    return;
  }
  Pointer(PointerAction::Press, event);
}

void QtWindowWidget::mouseReleaseEvent(QMouseEvent* event) {
  Pointer(PointerAction::Release, event);
}

// Qt sends this in place of the second press, so a double click reaches the kit as Press, Release,
// DoubleClick, Release.
void QtWindowWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  Pointer(PointerAction::DoubleClick, event);
}

void QtWindowWidget::mouseMoveEvent(QMouseEvent* event) { Pointer(PointerAction::Move, event); }

// Passes on the vertical angle in Qt's unit of an eighth of a degree; a usual mouse notch is 120,
// that is 15 degrees.
void QtWindowWidget::wheelEvent(QWheelEvent* event) {
  if (!events_) return;
  events_->OnPointer(PointerEvent{PointerAction::Wheel, PosOf(event->position()), MouseButton::None,
                                  event->angleDelta().y()});
}

void QtWindowWidget::leaveEvent(QEvent*) {
  if (events_) events_->OnPointer(PointerEvent{PointerAction::Leave, {}, MouseButton::None, 0});
}

void QtWindowWidget::keyPressEvent(QKeyEvent* event) {
  if (!events_) return;
  KeyEvent key;
  key.key = KeyOf(event->key());
  key.text = FromQt(event->text());
  key.ctrl = event->modifiers().testFlag(Qt::ControlModifier);
  key.shift = event->modifiers().testFlag(Qt::ShiftModifier) || event->key() == Qt::Key_Backtab;
  key.alt = event->modifiers().testFlag(Qt::AltModifier);
  // The letter comes from the key code, not the text, because with Ctrl held the text is usually a
  // control character. It is a capital whatever the shift state: Key_C is Key_A + 2 and gives 'C'.
  if (event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
    key.letter = static_cast<char16_t>(u'A' + (event->key() - Qt::Key_A));
  // A key the kit does not use is ignored, so Qt treats it as unhandled.
  if (events_->OnKey(key)) return;
  event->ignore();
}

void QtWindowWidget::closeEvent(QCloseEvent* event) {
  // Alt+F4, the window manager's close and a popup clicked away: the kit's window decides.
  event->ignore();
  // The refused close leaves the widget as it was; it goes away only when the kit hides or
  // destroys its QtNativeWindow.
  if (events_) events_->OnCloseRequest();
}

// ---- QtNativeWindow ----

QtNativeWindow::QtNativeWindow(NativeWindowEvents& events, const NativeWindowOptions& options)
    : widget_(new QtWindowWidget(&events, options)) {
  // The owner must be a QtNativeWindow too, since the cast is unchecked; null means no owner.
  auto* owner = static_cast<QtNativeWindow*>(options.owner);
  if (owner && owner->Widget()) {
    // A widget has no windowHandle until its native window exists, and winId() forces that for
    // both. The transient link ties this window to its owner for the window system without making
    // it a Qt child.
    widget_->winId();
    owner->Widget()->winId();
    if (widget_->windowHandle() && owner->Widget()->windowHandle())
      widget_->windowHandle()->setTransientParent(owner->Widget()->windowHandle());
  }
}

void QtNativeWindow::AccessChanged(const Control& control, AccessChange change) {
  if (widget_) widget_->AccessTree()->Changed(control, change);
}

QtNativeWindow::~QtNativeWindow() {
  if (!widget_) return;
  // Released later, never inside one of its own event handlers.
  widget_->Forget();
  // Hiding can itself send events such as deactivation, so it comes after Forget, when they no
  // longer reach the kit.
  widget_->hide();
  widget_->deleteLater();
}

void QtNativeWindow::Show(bool show) {
  if (!widget_) return;
  if (show) {
    widget_->show();
    widget_->raise();
    widget_->activateWindow();
  } else {
    widget_->hide();
  }
}

bool QtNativeWindow::IsVisible() const { return widget_ && widget_->isVisible(); }
void QtNativeWindow::Minimize() {
  if (widget_) widget_->showMinimized();
}
void QtNativeWindow::Restore() {
  if (widget_) widget_->showNormal();
}
bool QtNativeWindow::IsMinimized() const { return widget_ && widget_->isMinimized(); }

void QtNativeWindow::BringToFront() {
  if (!widget_) return;
  // show() alone would leave a minimized window minimized.
  if (widget_->isMinimized()) widget_->showNormal();
  widget_->show();
  widget_->raise();
  widget_->activateWindow();
}

void QtNativeWindow::Activate() {
  if (widget_) widget_->activateWindow();
}

void QtNativeWindow::SetEnabled(bool enabled) {
  if (widget_) widget_->setEnabled(enabled);
}
bool QtNativeWindow::IsEnabled() const { return widget_ && widget_->isEnabled(); }

void QtNativeWindow::SetTopmost(bool topmost) {
  if (!widget_) return;
  // Changing a window flag makes Qt hide the widget, so an unchanged setting returns early and a
  // visible window is shown again below.
  if (widget_->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == topmost) return;
  const bool visible = widget_->isVisible();
  widget_->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
  if (visible) widget_->show();
}

void QtNativeWindow::Flash() {
  // The alert lasts 1000 ms, and Qt does nothing if the window is already active.
  if (widget_) QApplication::alert(widget_.data(), 1000);
}

// Icons are looked up by number in the Qt resources: 101 means ":/ICON/101". Returns false and
// keeps the current icon when there is no such entry.
bool QtNativeWindow::SetIcon(int resourceId) {
  if (!widget_) return false;
  const QString path = QStringLiteral(":/ICON/%1").arg(resourceId);
  if (!QFile::exists(path)) return false;
  QIcon icon(path);
  if (icon.isNull()) return false;
  widget_->setWindowIcon(icon);
  // Windows and message boxes created later without an owner carry the program's icon too.
  if (QGuiApplication::windowIcon().isNull()) QGuiApplication::setWindowIcon(icon);
  return true;
}

std::u16string QtNativeWindow::Title() const {
  return widget_ ? FromQt(widget_->windowTitle()) : std::u16string();
}

Size QtNativeWindow::ClientSize() const {
  return widget_ ? Size{widget_->width(), widget_->height()} : Size{};
}

void QtNativeWindow::Resize(Size size) {
  if (widget_) widget_->resize(std::max(1, size.cx), std::max(1, size.cy));
}

void QtNativeWindow::MoveTo(Point screen) {
  if (widget_) widget_->move(screen.x, screen.y);
}

Rect QtNativeWindow::FrameRect() const {
  return widget_ ? FromQRect(widget_->frameGeometry()) : Rect{};
}

Point QtNativeWindow::ClientToScreen(Point client) const {
  if (!widget_) return client;
  const QPoint p = widget_->mapToGlobal(QPoint(client.x, client.y));
  return Point{p.x(), p.y()};
}

void QtNativeWindow::Invalidate(const Rect& rect) {
  // update() only schedules a paint, and Qt merges several requests into one paintEvent.
  if (widget_ && !rect.IsEmpty()) widget_->update(ToQRect(rect));
}

void QtNativeWindow::SetCursor(Cursor cursor) {
  if (!widget_) return;
  const Qt::CursorShape shape = cursor == Cursor::Hand    ? Qt::PointingHandCursor
                                : cursor == Cursor::IBeam ? Qt::IBeamCursor
                                                          : Qt::ArrowCursor;
  if (widget_->cursor().shape() != shape) widget_->setCursor(shape);
}

bool QtNativeWindow::StartSystemMove() {
  // False means the window system did not take over the drag, or there is no native window yet.
  return widget_ && widget_->windowHandle() && widget_->windowHandle()->startSystemMove();
}

bool QtNativeWindow::SetTimer(std::uint32_t id, std::uint32_t periodMs) {
  return widget_ && widget_->SetTimer(id, periodMs);
}

bool QtNativeWindow::KillTimer(std::uint32_t id) { return widget_ && widget_->KillTimer(id); }

void QtNativeWindow::KillAllTimers() {
  if (widget_) widget_->KillAllTimers();
}

bool QtNativeWindow::IsTranslucent() const {
  return widget_ && widget_->testAttribute(Qt::WA_TranslucentBackground);
}

bool QtNativeWindow::RenderToPng(const std::string& path) {
  if (!widget_) return false;
  // Delivers the events already posted first, so the picture shows their effects. grab() then
  // paints through paintEvent at the screen's pixel ratio: a 100 by 50 window at ratio 2 gives a
  // 200 by 100 PNG.
  QCoreApplication::sendPostedEvents();
  return widget_->grab().save(QString::fromStdString(path), "PNG");
}

}  // namespace kit::detail
