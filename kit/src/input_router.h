#pragma once
// The windowless controls' input: hit-testing of the control tree, hover (enter/leave along the
// chain of interactive controls under the pointer), press/release with capture by the pressed
// control, the wheel, the keyboard focus with Tab order, cursors and tool tips. Input that no
// control takes goes to the window (its caption). One per window; UI thread only.
#include <memory>
#include <vector>

#include "backend.h"
#include "kit/control.h"
#include "kit/types.h"

namespace kit {
class Control;
class PaintManager;
}  // namespace kit

namespace kit::detail {

// What the router asks of the window it routes for.
class InputSink {
 public:
  virtual ~InputSink() = default;
  virtual void SetCursor(Cursor cursor) = 0;
  // Left button input that no control took (the caption drag and double click).
  virtual void WindowPointer(const PointerEvent& event) = 0;
};

class InputRouter {
 public:
  explicit InputRouter(PaintManager& manager);
  ~InputRouter();
  InputRouter(const InputRouter&) = delete;
  InputRouter& operator=(const InputRouter&) = delete;

  void SetSink(InputSink* sink) { sink_ = sink; }
  void OnPointer(const PointerEvent& event);
  bool OnKey(const KeyEvent& event);
  std::u16string ToolTipAt(Point pos) const;

  // The deepest visible control under `pos` that takes the mouse; null for none.
  Control* HitTest(Point pos) const;
  Control* Captured() const { return capture_; }
  Control* Focused() const { return focus_; }
  // The control that shows the focus ring: the focused one once the keyboard has been used in
  // this window, until the next click (a click shows where the focus went well enough).
  Control* Ringed() const { return showsRing_ && focus_ && focus_->IsTabStop() ? focus_ : nullptr; }
  // Gives `control` the keyboard focus (null: none). False when it cannot take it.
  bool SetFocus(Control* control);
  // A page or window the user arrives at: the focus goes to its first useful control (see
  // FirstUsefulControl), so that a screen reader says where the user is. False: none there.
  bool FocusOnArrival(Control* within);
  // Tells the focused control's focus again (the user came back to this window).
  void AnnounceFocus() const;
  // Drops every reference to `control` and the controls inside it: hidden ones (`leave`: the
  // hovered ones are told the pointer left, a pressed one that it was released outside) or ones
  // going away.
  void Forget(const Control* control, bool leave);

 private:
  void UpdateHover(Point pos);
  void SetHoverChain(std::vector<Control*> chain);
  void MoveFocus(bool backwards);
  void ShowRing(bool show);

  PaintManager& manager_;
  InputSink* sink_ = nullptr;
  std::vector<Control*> hover_;  // interactive controls under the pointer, innermost first
  Control* capture_ = nullptr;   // the pressed control until the button is released
  Control* focus_ = nullptr;
  bool windowPressed_ = false;  // the press went to the window (caption drag)
  bool showsRing_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// True when `inner` is `outer` or lies inside it.
bool IsWithin(const Control* inner, const Control* outer);

// Where the focus goes when the user arrives at `within` (a page, a window): the first control
// shown there that the skin marks `autofocus`, else the first of its Tab order; null for none.
Control* FirstUsefulControl(Control* within);

}  // namespace kit::detail
