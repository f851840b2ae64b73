// The kit tests on the Qt backend: the loop is Qt's, input goes to the window's widget through
// QTest (as the window system's events would), pictures are the widget's own grab.
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QScreen>
#include <QTest>
#include <QThread>

#include "kit_test_backend.h"
#include "kit_test_support_qt.h"
#include "qt_backend.h"
#include "qt_window.h"
#include "window_host.h"

namespace kittest {
namespace {

// Drives and inspects kit windows through the QWidget behind them. A Surface carries that widget
// as an untyped pointer, put in as a QWidget* by SurfaceOf and ActivePopup, so the cast back here
// is valid only for those. The input and query functions unwrap it without a null check, so
// callers test the Surface first. Pictures take the other route, from the window through
// HostWidget to GrabImage, and come back null when there is no widget.
QWidget* WidgetOf(Surface surface) { return static_cast<QWidget*>(surface.handle); }

QPoint At(kit::Point p) { return QPoint(p.x, p.y); }

// Counts the kit's own queued events (registered types) the UI thread receives.
class KitEventCounter : public QObject {
 public:
  // Filtering on the application object shows this counter the events bound for other objects too,
  // before they get them.
  KitEventCounter() { QCoreApplication::instance()->installEventFilter(this); }
  ~KitEventCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() >= QEvent::User && event->type() <= QEvent::MaxUser) ++count;
    // False lets the event go on to its receiver, so counting doesn't swallow the wake-up.
    return false;
  }
};

// One slot shared by all WakeUpCounter objects, so their lifetimes must not overlap.
KitEventCounter* g_counter = nullptr;

}  // namespace

WakeUpCounter::WakeUpCounter() { g_counter = new KitEventCounter; }

WakeUpCounter::~WakeUpCounter() {
  delete g_counter;
  g_counter = nullptr;
}

int WakeUpCounter::Count() const { return g_counter ? g_counter->count : 0; }

void DiscardPendingWakeUps() {
  // A null receiver means every object's queue; naming the type leaves other posted events, such
  // as repaints, in place.
  QCoreApplication::removePostedEvents(nullptr, kit::detail::QtWakeEventType());
}

namespace backend {

void PumpOnce() {
  // Returns early once nothing is pending; 10 ms caps a steady stream of events.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  QThread::msleep(1);
}

Picture GrabWindow(kit::WindowImplBase& window) {
  // ARGB32 holds straight alpha, as Picture promises. A null image stays null through the
  // conversion and gives an empty Picture.
  const QImage image = GrabImage(window).convertToFormat(QImage::Format_ARGB32);
  Picture picture;
  if (image.isNull()) return picture;
  picture.width = image.width();
  picture.height = image.height();
  picture.argb.reserve(static_cast<std::size_t>(picture.width) * picture.height);
  // Rows outside, columns inside: Picture::Pixel finds (x, y) at y * width + x.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) picture.argb.push_back(image.pixel(x, y));
  return picture;
}

}  // namespace backend

QWidget* HostWidget(kit::WindowImplBase& window) {
  if (!window.Host()) return nullptr;
  // The downcast holds only while the Qt backend made the native window.
  return static_cast<kit::detail::QtNativeWindow&>(window.Host()->Native()).Widget();
}

QImage GrabImage(kit::WindowImplBase& window) {
  QWidget* widget = HostWidget(window);
  return widget ? widget->grab().toImage() : QImage();
}

QImage GrabImage(kit::WindowImplBase& window, const kit::Rect& area) {
  QWidget* widget = HostWidget(window);
  if (!widget) return QImage();
  return widget->grab(QRect(area.left, area.top, area.Width(), area.Height())).toImage();
}

Surface SurfaceOf(kit::WindowImplBase& window) { return Surface{HostWidget(window)}; }

Surface ActivePopup() { return Surface{QApplication::activePopupWidget()}; }

kit::Point ToScreen(Surface surface, kit::Point client) {
  const QPoint p = WidgetOf(surface)->mapToGlobal(At(client));
  return kit::Point{p.x(), p.y()};
}

void Press(Surface surface, kit::Point at) {
  QTest::mousePress(WidgetOf(surface), Qt::LeftButton, {}, At(at));
}

// The held-button flag is ignored here.
void MoveTo(Surface surface, kit::Point at, bool) { QTest::mouseMove(WidgetOf(surface), At(at)); }

void Release(Surface surface, kit::Point at) {
  QTest::mouseRelease(WidgetOf(surface), Qt::LeftButton, {}, At(at));
}

void Click(Surface surface, kit::Point at) {
  QTest::mouseClick(WidgetOf(surface), Qt::LeftButton, {}, At(at));
}

void DoubleClick(Surface surface, kit::Point at) {
  QTest::mouseDClick(WidgetOf(surface), Qt::LeftButton, {}, At(at));
}

void KeyClick(Surface surface, char letter, bool ctrl) {
  // Counts on from Key_A, so 'C' gives Key_A + 2. Only capitals work: 'a' would land 32 past
  // Key_A.
  const auto key = static_cast<Qt::Key>(Qt::Key_A + (letter - 'A'));
  QTest::keyClick(WidgetOf(surface), key, ctrl ? Qt::ControlModifier : Qt::NoModifier);
}

void KeyClick(Surface surface, NamedKey key) {
  // F4 is the fallback, so a new NamedKey needs its own branch.
  const Qt::Key qtKey = key == NamedKey::Up       ? Qt::Key_Up
                        : key == NamedKey::Down   ? Qt::Key_Down
                        : key == NamedKey::Enter  ? Qt::Key_Return
                        : key == NamedKey::Escape ? Qt::Key_Escape
                                                  : Qt::Key_F4;
  QTest::keyClick(WidgetOf(surface), qtKey);
}

kit::Rect WorkArea(Surface surface) {
  QScreen* screen = WidgetOf(surface)->screen();
  const QRect r = screen ? screen->availableGeometry() : QRect();
  // Adds the width and height because QRect::right() and bottom() are one less than the edge: left
  // 0 and width 1280 give right() 1279, but kit::Rect needs 1280. With no screen the result is all
  // zeros.
  return kit::Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// Goes through the widget's close event, which may refuse.
void CloseFromWindowManager(Surface surface) { WidgetOf(surface)->close(); }

bool IsMaximized(Surface surface) { return WidgetOf(surface)->isMaximized(); }

bool HasChildWindows(Surface surface) {
  // Searches all descendants, not just direct children.
  return !WidgetOf(surface)->findChildren<QWidget*>().isEmpty();
}

std::u16string ClipboardText() { return QGuiApplication::clipboard()->text().toStdU16String(); }

}  // namespace kittest
