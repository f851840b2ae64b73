#pragma once
// The kit's side of a skinned window's native window: frameless; where the window system
// composites it is translucent and draws the skin's shadow around the rounded content area,
// elsewhere it draws a one-pixel border around a content area of the same size instead
// (transparent pixels would show black there). It paints the control tree, routes the pointer
// and the keys to the controls (input no control takes drags the window by its caption area),
// turns the window manager's close into the system close command, applies the popup rules to a
// popup window, and receives the window's posted messages and timers. UI thread only, but for
// Messages() (see UiInbox).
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
  Rect ClientRect() const;
  bool DrawsShadow() const { return drawShadow_; }

  // NativeWindowEvents
  void OnPaint(Canvas& canvas, const Rect& dirty) override;
  void OnPointer(const PointerEvent& event) override;
  bool OnKey(const KeyEvent& event) override;
  void OnCloseRequest() override;
  void OnTimer(std::uint32_t id) override;
  void OnActivation(bool active) override;
  void OnDpiChanged() override;
  std::u16string ToolTipAt(Point pos) override;
  AccessibleTree* Accessibility() override { return &accessTree_; }

  // InputSink
  void SetCursor(Cursor cursor) override;
  void WindowPointer(const PointerEvent& event) override;

 private:
  int FrameMargin() const;
  Control* AccessRoot() const;
  InputRouter* Router() const;

  WindowImplBase* window_;
  ControlServices& services_;
  DialogBuilder::WindowAttributes attributes_;
  bool drawShadow_ = false;
  bool popup_ = false;  // closes by the popup rules (popup_rules.h)
  std::shared_ptr<UiInbox> messages_;
  std::unique_ptr<NativeWindow> native_;
  bool dragging_ = false;
  Point dragOffset_;  // the pointer's screen position minus the window's
  ControlAccessTree accessTree_{[this] { return AccessRoot(); }};
};

}  // namespace kit::detail
