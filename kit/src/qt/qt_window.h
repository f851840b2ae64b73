#pragma once
// The Qt backend's native window: one frameless top-level widget per skinned window. It paints
// through the kit (QtCanvas over the widget) and hands every mouse, wheel, key, close, timer,
// activation and screen change to the kit's window; it holds no control of its own.
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>

#include "backend.h"

class QTimer;

namespace kit::detail {

class QtAccessTree;

class QtWindowWidget : public QWidget {
 public:
  QtWindowWidget(NativeWindowEvents* events, const NativeWindowOptions& options);
  ~QtWindowWidget() override;
  // What Qt's accessibility bridge reads of the kit's controls in this window.
  const std::shared_ptr<QtAccessTree>& AccessTree() const { return accessTree_; }
  // The kit's window is going: no event is delivered from here on.
  void Forget();
  bool SetTimer(std::uint32_t id, std::uint32_t periodMs);
  bool KillTimer(std::uint32_t id);
  void KillAllTimers();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Pointer(PointerAction action, QMouseEvent* event);
  NativeWindowEvents* events_;
  std::map<std::uint32_t, QTimer*> timers_;
  std::shared_ptr<QtAccessTree> accessTree_;
};

class QtNativeWindow : public NativeWindow {
 public:
  QtNativeWindow(NativeWindowEvents& events, const NativeWindowOptions& options);
  ~QtNativeWindow() override;
  QtWindowWidget* Widget() const { return widget_.data(); }

  void Show(bool show) override;
  bool IsVisible() const override;
  void Minimize() override;
  void Restore() override;
  bool IsMinimized() const override;
  void BringToFront() override;
  void Activate() override;
  void SetEnabled(bool enabled) override;
  bool IsEnabled() const override;
  void SetTopmost(bool topmost) override;
  void Flash() override;
  bool SetIcon(int resourceId) override;
  std::u16string Title() const override;
  Size ClientSize() const override;
  void Resize(Size size) override;
  void MoveTo(Point screen) override;
  Rect FrameRect() const override;
  Point ClientToScreen(Point client) const override;
  void Invalidate(const Rect& rect) override;
  void SetCursor(Cursor cursor) override;
  bool StartSystemMove() override;
  bool SetTimer(std::uint32_t id, std::uint32_t periodMs) override;
  bool KillTimer(std::uint32_t id) override;
  void KillAllTimers() override;
  bool IsTranslucent() const override;
  bool RenderToPng(const std::string& path) override;
  void AccessChanged(const Control& control, AccessChange change) override;

 private:
  QPointer<QtWindowWidget> widget_;
};

}  // namespace kit::detail
