#include "win32_message_box.h"

#include <cwchar>
#include <string>

#include "open_boxes.h"
#include "win32_graphics.h"

#include <commctrl.h>

namespace kit::detail {
namespace {

// The box being shown on this thread, while MessageBoxW makes its window. A plain pointer: no
// per-thread object with a destructor (see CONTRIBUTING.md).
struct BoxWatch {
  std::wstring caption;
  bool yesNo = false;
  HWND box = nullptr;
  BoxWatch* outer = nullptr;  // a box shown while this one is up watches on top of it
};
thread_local BoxWatch* t_watch = nullptr;

class Hook {
 public:
  explicit Hook(HHOOK hook) : hook_(hook) {}
  ~Hook() {
    if (hook_) UnhookWindowsHookEx(hook_);
  }
  Hook(const Hook&) = delete;
  Hook& operator=(const Hook&) = delete;

 private:
  HHOOK hook_;
};

class ScreenDc {
 public:
  explicit ScreenDc(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
  ~ScreenDc() {
    if (dc_) ReleaseDC(hwnd_, dc_);
  }
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;
  HDC Get() const { return dc_; }

 private:
  HWND hwnd_;
  HDC dc_;
};

class Font {
 public:
  explicit Font(const LOGFONTW& face) : font_(CreateFontIndirectW(&face)) {}
  ~Font() {
    if (font_) DeleteObject(font_);
  }
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  HFONT Get() const { return font_; }

 private:
  HFONT font_;
};

// The width a title bar needs for `caption`: its text in the caption font, plus the icon, the
// close button and the frame around them.
int CaptionWidth(HWND box, const std::wstring& caption) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) return 0;
  const Font font(metrics.lfCaptionFont);
  const ScreenDc dc(box);
  if (!font.Get() || !dc.Get()) return 0;
  const HGDIOBJ old = SelectObject(dc.Get(), font.Get());
  SIZE text{};
  GetTextExtentPoint32W(dc.Get(), caption.c_str(), static_cast<int>(caption.size()), &text);
  SelectObject(dc.Get(), old);
  return text.cx + GetSystemMetrics(SM_CXSMICON) + 2 * GetSystemMetrics(SM_CXSIZE) +
         4 * GetSystemMetrics(SM_CXFRAME) + 24;
}

BOOL CALLBACK MoveChild(HWND child, LPARAM shift) {
  RECT rect{};
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  SetWindowPos(child, nullptr, rect.left + static_cast<int>(shift), rect.top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

// Widens a box narrower than its caption needs, keeping its contents in the middle and the box
// where it was centred.
void WidenForCaption(HWND box, const std::wstring& caption) {
  RECT rect{};
  if (!GetWindowRect(box, &rect)) return;
  const int width = rect.right - rect.left;
  const int needed = CaptionWidth(box, caption);
  if (needed <= width) return;
  const int grow = needed - width;
  EnumChildWindows(box, MoveChild, grow / 2);
  SetWindowPos(box, nullptr, rect.left - grow / 2, rect.top, needed, rect.bottom - rect.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// The system's Yes/No box has no Cancel button and so ignores Escape (which a dialog turns into
// its IDCANCEL command); the kit answers Escape with a box's cancel button everywhere, No here.
LRESULT CALLBACK EscapeAnswersNo(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                 DWORD_PTR) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL)
    wParam = MAKEWPARAM(IDNO, HIWORD(wParam));
  else if (message == WM_NCDESTROY)
    RemoveWindowSubclass(box, EscapeAnswersNo, id);
  return DefSubclassProc(box, message, wParam, lParam);
}

LRESULT CALLBACK WatchForBox(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE && t_watch != nullptr && t_watch->box == nullptr) {
    const HWND hwnd = reinterpret_cast<HWND>(wParam);
    wchar_t className[16]{};
    GetClassNameW(hwnd, className, 16);
    if (std::wcscmp(className, L"#32770") == 0) {  // the system's dialog class
      t_watch->box = hwnd;
      WidenForCaption(hwnd, t_watch->caption);
      if (t_watch->yesNo) SetWindowSubclass(hwnd, EscapeAnswersNo, 1, 0);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

MessageResult ShowSystemMessageBox(const MessageBoxRequest& request, HWND owner) {
  UINT flags = request.buttons == MessageButtons::YesNo ? MB_YESNO : MB_OK;
  switch (request.icon) {
    case MessageIcon::Error:
      flags |= MB_ICONERROR;
      break;
    case MessageIcon::Question:
      flags |= MB_ICONQUESTION;
      break;
    case MessageIcon::Information:
      flags |= MB_ICONINFORMATION;
      break;
    case MessageIcon::Warning:
      flags |= MB_ICONWARNING;
      break;
    case MessageIcon::None:
      break;
  }
  // Without an owner the box blocks no window (a transfer's box must not stop pause, continue
  // or close); it comes to the front all the same.
  if (!owner) flags |= MB_SETFOREGROUND;

  BoxWatch watch{Wide(request.caption), request.buttons == MessageButtons::YesNo, nullptr, t_watch};
  t_watch = &watch;
  const Hook hook(SetWindowsHookExW(WH_CBT, WatchForBox, nullptr, GetCurrentThreadId()));
  const int cancel = request.buttons == MessageButtons::YesNo ? IDNO : IDOK;
  const OpenBoxes::Scope open([&watch, cancel] {
    if (watch.box) PostMessageW(watch.box, WM_COMMAND, MAKEWPARAM(cancel, BN_CLICKED), 0);
  });
  std::wstring text = Wide(request.text);
  if (!request.detail.empty()) text += L"\n\n" + Wide(request.detail);
  const int answer = MessageBoxW(owner, text.c_str(), watch.caption.c_str(), flags);
  t_watch = watch.outer;
  if (request.buttons == MessageButtons::YesNo)
    return answer == IDYES ? MessageResult::Yes : MessageResult::No;
  return MessageResult::Ok;
}

}  // namespace kit::detail
