#pragma once
// The tool tip of one kit window: the system's tooltip control in tracking mode, shown and hidden
// by the window as the pointer goes over the kit's windowless controls. The control's own hover
// detection cannot see controls that are no windows, so the delays are the window's: the tip
// shows once the pointer has stayed over the same tip for the double-click time (the system's
// initial delay), goes after ten times that, and is hidden when the pointer leaves, moves to
// another tip, a button is pressed, the wheel turns or a key is pressed. A dismissed tip comes
// back only when the pointer reaches another one. A tooltip control is a top-level window of its
// own, so it shows over layered windows too.
// UI thread only.
#include <string>

#include "win32_sdk.h"

namespace kit::detail {

class Win32ToolTip {
 public:
  // The timer the tip's delays run on, set on the owner window, out of the way of the kit's
  // window timers (32-bit ids): above 32 bits where timer ids have 64; in a 32-bit program the
  // highest id, which the window's SetTimer refuses to the kit.
#ifdef _WIN64
  static constexpr UINT_PTR kTimerId = UINT_PTR{1} << 32;
#else
  static constexpr UINT_PTR kTimerId = 0xFFFFFFFFu;
#endif
  // The one tool of the tooltip control (placed by the window, not by the control).
  static constexpr UINT_PTR kToolId = 1;

  explicit Win32ToolTip(HWND owner) : owner_(owner) {}
  ~Win32ToolTip();
  Win32ToolTip(const Win32ToolTip&) = delete;
  Win32ToolTip& operator=(const Win32ToolTip&) = delete;

  // The pointer is at `screen` (device pixels) over `text` (empty: no tip there).
  void PointerAt(const std::u16string& text, POINT screen);
  // A press, the wheel or a key: the tip goes until the pointer reaches another one.
  void Dismiss();
  // The pointer left the window, or the window was hidden or deactivated.
  void Leave();
  // The owner's WM_TIMER for kTimerId.
  void OnTimer();

  // The tooltip window once made (for tests), and whether it shows now.
  HWND Window() const { return tip_; }
  bool Showing() const { return phase_ == Phase::Shown; }

 private:
  enum class Phase { Idle, Waiting, Shown, Spent };
  bool EnsureWindow();
  void Show();
  void Hide();
  void StopTimer();

  HWND owner_;
  HWND tip_ = nullptr;
  Phase phase_ = Phase::Idle;
  std::u16string text_;  // the tip under the pointer, as last seen
  POINT at_{};           // where the pointer is, in screen pixels
};

}  // namespace kit::detail
