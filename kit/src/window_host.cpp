#include "window_host.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWindow>

#include "compositing.h"
#include "kit/window.h"
#include "painter.h"
#include "values.h"

namespace kit::detail {

WindowHost::WindowHost(WindowImplBase* window, const DialogBuilder::WindowAttributes& attributes)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      window_(window),
      attributes_(attributes),
      messages_(std::make_shared<UiInbox>()) {
  const bool composites = WindowSystemComposites();
  drawShadow_ = !attributes_.shadowImage.empty() && composites;
  // Rounded corners and a shadow need blending; without it the window is drawn opaque.
  if (composites && (attributes_.bkTrans || drawShadow_))
    setAttribute(Qt::WA_TranslucentBackground);
  const Size size = attributes_.size;
  // The layout's size includes the shadow margin on every side; the content keeps its size when
  // the border replaces the shadow.
  const int trim = std::max(0, attributes_.shadowSize) - FrameMargin();
  resize((size.cx > 0 ? size.cx : 400) - 2 * trim, (size.cy > 0 ? size.cy : 300) - 2 * trim);
  messages_->Open();
}

WindowHost::~WindowHost() { Forget(); }

void WindowHost::Forget() {
  messages_->Close();
  KillAllTimers();
  window_ = nullptr;
}

bool WindowHost::SetTimer(std::uint32_t id, std::uint32_t periodMs) {
  if (!window_) return false;
  QTimer*& timer = timers_[id];
  if (!timer) {
    timer = new QTimer(this);
    QObject::connect(timer, &QTimer::timeout, this, [this, id] {
      if (window_) window_->Dispatch(kWmTimer, id, 0);
    });
  }
  timer->start(static_cast<int>(std::max<std::uint32_t>(1, periodMs)));
  return true;
}

bool WindowHost::KillTimer(std::uint32_t id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return false;
  it->second->stop();
  it->second->deleteLater();
  timers_.erase(it);
  return true;
}

void WindowHost::KillAllTimers() {
  for (auto& [id, timer] : timers_) {
    timer->stop();
    timer->deleteLater();
  }
  timers_.clear();
}

int WindowHost::FrameMargin() const {
  const int shadow = std::max(0, attributes_.shadowSize);
  if (drawShadow_ || shadow == 0) return shadow;
  return 1;
}

Rect WindowHost::ClientRect() const {
  const int s = FrameMargin();
  return Rect{s, s, std::max(s, width() - s), std::max(s, height() - s)};
}

bool WindowHost::InCaption(QPoint pos) const {
  const Rect& c = attributes_.caption;
  if (c.bottom <= 0) return false;
  const Rect client = ClientRect();
  // The caption is measured from the window's top; its right edge counts from the right.
  return pos.y() >= c.top && pos.y() < c.bottom && pos.x() >= c.left &&
         pos.x() < width() - c.right && pos.x() >= client.left && pos.x() < client.right;
}

void WindowHost::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const Rect c = ClientRect();
  QRectF content(c.left, c.top, c.Width(), c.Height());
  QColor fill = attributes_.bkColor
                    ? ToQColor(attributes_.bkColor)
                    : (attributes_.bkTrans ? QColor(Qt::transparent) : QColor(Qt::white));
  if (!testAttribute(Qt::WA_TranslucentBackground)) {
    // Opaque window: every pixel is painted, the frame in the border colour.
    p.fillRect(rect(), FrameMargin() > 0 ? ToQColor(attributes_.borderColor) : QColor(Qt::white));
    p.fillRect(content, fill.alpha() == 0 ? QColor(Qt::white) : fill);
    return;
  }
  if (drawShadow_ && window_) {
    Painter painter(p, &window_->GetPaintManager(), rect());
    painter.DrawImage(attributes_.shadowImage);
  }
  if (fill.alpha() == 0) return;
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(content, attributes_.roundCorner.cx, attributes_.roundCorner.cy);
  p.fillPath(path, fill);
}

void WindowHost::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !InCaption(event->position().toPoint())) {
    event->ignore();
    return;
  }
  // Let the window system move the window where it can; otherwise follow the mouse.
  if (windowHandle() && windowHandle()->startSystemMove()) return;
  dragging_ = true;
  dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void WindowHost::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) move(event->globalPosition().toPoint() - dragOffset_);
}

void WindowHost::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

void WindowHost::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && InCaption(event->position().toPoint()) && window_) {
    window_->Dispatch(kWmSysCommand, kScMaximizeByCaption, 0);
    return;
  }
  event->ignore();
}

void WindowHost::closeEvent(QCloseEvent* event) {
  // Alt+F4 and the window manager's close become the system close command; the window decides.
  event->ignore();
  if (window_) window_->Dispatch(kWmSysCommand, kScClose, 0);
}

}  // namespace kit::detail
