#pragma once
// The kit's side of a skinned window's native window: frameless; where the window system
// composites it is translucent and draws the skin's shadow around the rounded content area,
// elsewhere it draws a one-pixel border around a content area of the same size instead
// (transparent pixels would show black there). It paints the control tree, routes the pointer
// and the keys to the controls (input no control takes drags the window by its caption area),
// turns the window manager's close into the system close command, applies the popup rules to a
// popup window, and receives the window's posted messages and timers. UI thread only, but for
// Messages() (see UiInbox).
//
// A window opens at the scale that fits its layout into the work area of the screen it opens on
// (popup_rules.h FitScale): the primary screen's, or its owner's screen's, an owned window never
// larger than its owner. At a scale below 1 the native window is that much smaller and the host
// converts at the seam: client coordinates the controls see stay the layout's, the native
// window's are scaled; screen coordinates are the screen's.
#include <cstdint>
#include <memory>

#include "access_tree.h"
#include "backend.h"
#include "input_router.h"
#include "kit/dialog_builder.h"
#include "kit/types.h"
#include "ui_inbox.h"

namespace kit {
class WindowImplBase;
}

namespace kit::detail {

class WindowHost : public NativeWindowEvents, public InputSink {
 public:
  struct Options {
    std::u16string title;
    std::u16string className;
    WindowHost* owner = nullptr;
    bool popup = false;
  };
  WindowHost(WindowImplBase* window, const DialogBuilder::WindowAttributes& attributes,
             const Options& options);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  void Forget();  // the window object is gone or destroyed: stop delivering
  NativeWindow& Native() { return *native_; }
  // What the window's controls measure text with (the engine its canvas draws with).
  ControlServices& Services() { return services_; }
  const NativeWindow& Native() const { return *native_; }
  const DialogBuilder::WindowAttributes& Attributes() const { return attributes_; }
  // The window's posted messages, shared with other threads; closed by Forget, before the native
  // window is released, so a late PostMessage fails instead of touching a dead object.
  std::shared_ptr<UiInbox> Messages() const { return messages_; }
  bool InCaption(Point pos) const;
  // In the layout's coordinates.
  Rect ClientRect() const;
  Size ClientSize() const;
  // The scale the window is shown at (1: as its layout says).
  double Scale() const { return scale_; }
  // A point of the client area (layout coordinates) on the screen.
  Point ClientToScreen(Point client) const;
  // Repaints a part of the client area (layout coordinates).
  void Invalidate(const Rect& rect);
  // Sizes the client area to `size` (layout coordinates).
  void ResizeClient(Size size);
  bool DrawsShadow() const { return drawShadow_; }
  // The user arrives at the window (shown, or back from another window: a box, a window it
  // owned): with no control focused, the first useful one takes the focus; otherwise, when the
  // user `returned` from elsewhere, the focus is told again (once per return).
  void FocusOnArrival(bool returned);
  // The user went to another window of the program (one this window owns runs modally).
  void LeaveForAnotherWindow() { away_ = true; }
  // What assistive technology calls the window: the name the window was given in code (a
  // drop-down's is its combo's), else the caption text the window shows, else its native title.
  std::u16string AccessName() const;

  // NativeWindowEvents
  void OnPaint(Canvas& canvas, const Rect& dirty) override;
  void OnPointer(const PointerEvent& event) override;
  bool OnKey(const KeyEvent& event) override;
  void OnCloseRequest() override;
  void OnTimer(std::uint32_t id) override;
  void OnActivation(bool active) override;
  void OnDpiChanged() override;
  std::u16string ToolTipAt(Point pos) override;
  AccessibleTree* Accessibility() override;

  // InputSink
  void SetCursor(Cursor cursor) override;
  void WindowPointer(const PointerEvent& event) override;

 private:
  class ScaledAccess;
  int FrameMargin() const;
  void PaintLayout(Canvas& canvas, const Rect& dirty);
  int ToNative(int layout) const;
  Size ToNative(Size layout) const;
  Rect ToNative(const Rect& layout) const;
  Point FromNative(Point native) const;
  Rect FromNative(const Rect& native) const;
  Control* AccessRoot() const;
  InputRouter* Router() const;

  WindowImplBase* window_;
  ControlServices& services_;
  DialogBuilder::WindowAttributes attributes_;
  bool drawShadow_ = false;
  bool popup_ = false;   // closes by the popup rules (popup_rules.h)
  bool dialog_ = false;  // owned and no popup (the order history): Escape closes it
  bool away_ = false;    // the window lost the activation; the focus is told on the return
  std::shared_ptr<UiInbox> messages_;
  std::unique_ptr<NativeWindow> native_;
  bool dragging_ = false;
  Point dragOffset_;  // the pointer's screen position minus the window's
  double scale_ = 1.0;
  ControlAccessTree accessTree_{[this] { return AccessRoot(); }, [this] { return AccessName(); }};
  std::unique_ptr<ScaledAccess> scaledAccess_;  // only at a scale below 1
};

}  // namespace kit::detail
