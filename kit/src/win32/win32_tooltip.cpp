#include "win32_tooltip.h"

#include <commctrl.h>

#include "win32_graphics.h"

namespace kit::detail {
namespace {

TOOLINFOW ToolOf(HWND owner, wchar_t* text) {
  TOOLINFOW info{};
  // The size comctl32 5.8 knows too (programs without a common-controls 6 manifest get that one).
  info.cbSize = TTTOOLINFOW_V2_SIZE;
  info.uFlags = TTF_TRACK | TTF_ABSOLUTE;
  info.hwnd = owner;
  info.uId = Win32ToolTip::kToolId;
  info.lpszText = text;
  return info;
}

bool RegisterToolTipClass() {
  static const bool registered = [] {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES};
    return InitCommonControlsEx(&controls) != FALSE;
  }();
  return registered;
}

UINT DpiOfWindow(HWND hwnd) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto getDpi = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  const UINT dpi = getDpi ? getDpi(hwnd) : 0;
  return dpi ? dpi : 96;
}

}  // namespace

Win32ToolTip::~Win32ToolTip() {
  StopTimer();
  if (tip_) DestroyWindow(tip_);
}

void Win32ToolTip::PointerAt(const std::u16string& text, POINT screen) {
  at_ = screen;
  // Moving within the same tip neither restarts its wait nor moves it, as with the system's tips.
  if (text == text_) return;
  const bool wasShown = phase_ == Phase::Shown;
  Hide();
  StopTimer();
  text_ = text;
  phase_ = Phase::Idle;
  if (text_.empty()) return;
  phase_ = Phase::Waiting;
  // From one tip straight to the next the wait is shorter (the system's reshow delay).
  const UINT wait = GetDoubleClickTime() / (wasShown ? 5 : 1);
  ::SetTimer(owner_, kTimerId, wait, nullptr);
}

void Win32ToolTip::Dismiss() {
  Hide();
  StopTimer();
  if (!text_.empty()) phase_ = Phase::Spent;
}

void Win32ToolTip::Leave() {
  Hide();
  StopTimer();
  text_.clear();
  phase_ = Phase::Idle;
}

void Win32ToolTip::OnTimer() {
  StopTimer();
  if (phase_ == Phase::Waiting) {
    Show();
  } else if (phase_ == Phase::Shown) {
    Hide();
    phase_ = Phase::Spent;
  }
}

bool Win32ToolTip::EnsureWindow() {
  if (tip_) return true;
  if (!RegisterToolTipClass()) return false;
  tip_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, TOOLTIPS_CLASSW, nullptr,
                         WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, CW_USEDEFAULT, owner_, nullptr, GetModuleHandleW(nullptr),
                         nullptr);
  if (!tip_) return false;
  wchar_t empty[] = L"";
  TOOLINFOW tool = ToolOf(owner_, empty);
  if (!SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool))) {
    DestroyWindow(tip_);
    tip_ = nullptr;
    return false;
  }
  // A long tip wraps rather than running across the screen.
  SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, MulDiv(400, static_cast<int>(DpiOfWindow(owner_)), 96));
  return true;
}

void Win32ToolTip::Show() {
  if (!EnsureWindow()) {
    phase_ = Phase::Spent;
    return;
  }
  std::wstring text = Wide(text_);
  TOOLINFOW tool = ToolOf(owner_, text.data());
  SendMessageW(tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  // Below the pointer's arrow, where the system puts its tips.
  const int drop = GetSystemMetrics(SM_CYCURSOR) * 2 / 3;
  POINT at{at_.x, at_.y + drop};
  SendMessageW(tip_, TTM_TRACKPOSITION, 0, MAKELPARAM(at.x, at.y));
  SendMessageW(tip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
  // A tracking tip goes where it is put: kept inside the work area of the pointer's monitor
  // (above the pointer when there is no room below).
  RECT placed{};
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  if (GetWindowRect(tip_, &placed) &&
      GetMonitorInfoW(MonitorFromPoint(at_, MONITOR_DEFAULTTONEAREST), &monitor)) {
    const RECT& work = monitor.rcWork;
    POINT fixed = at;
    if (placed.right > work.right) fixed.x -= placed.right - work.right;
    if (fixed.x < work.left) fixed.x = work.left;
    if (placed.bottom > work.bottom) fixed.y = at_.y - (placed.bottom - placed.top) - 2;
    if (fixed.x != at.x || fixed.y != at.y)
      SendMessageW(tip_, TTM_TRACKPOSITION, 0, MAKELPARAM(fixed.x, fixed.y));
  }
  phase_ = Phase::Shown;
  // The system's tips go after ten times their initial delay.
  ::SetTimer(owner_, kTimerId, GetDoubleClickTime() * 10, nullptr);
}

void Win32ToolTip::Hide() {
  if (phase_ != Phase::Shown) return;
  phase_ = Phase::Spent;
  if (!tip_) return;
  wchar_t empty[] = L"";
  TOOLINFOW tool = ToolOf(owner_, empty);
  SendMessageW(tip_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
}

void Win32ToolTip::StopTimer() { ::KillTimer(owner_, kTimerId); }

}  // namespace kit::detail
