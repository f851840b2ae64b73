// The kit tests on the Win32 backend: the loop is the thread's message queue, input is sent to
// the window as the system's mouse and key messages, pictures are the window's back buffer
// (RenderToPng) decoded by WIC.
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "backend.h"
#include "kit_test_backend.h"
#include "win32_backend.h"
#include "win32_canvas.h"
#include "win32_window.h"
#include "window_host.h"

namespace kittest {
namespace {

HWND HandleOf(Surface surface) { return static_cast<HWND>(surface.handle); }

// Device pixels per logical pixel of the window.
double ScaleOf(HWND hwnd) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto getDpi = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  const UINT dpi = getDpi ? getDpi(hwnd) : 0;
  return dpi ? dpi / 96.0 : 1.0;
}

LPARAM At(HWND hwnd, kit::Point p) {
  const double scale = ScaleOf(hwnd);
  return MAKELPARAM(static_cast<int>(p.x * scale), static_cast<int>(p.y * scale));
}

void Mouse(Surface surface, UINT message, WPARAM keys, kit::Point at) {
  HWND hwnd = HandleOf(surface);
  SendMessageW(hwnd, message, keys, At(hwnd, at));
}

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The wake-ups taken from the thread's queue while a WakeUpCounter lives.
HHOOK g_hook = nullptr;
int g_wakeUps = 0;

LRESULT CALLBACK CountWakeUps(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && wParam == PM_REMOVE &&
      reinterpret_cast<const MSG*>(lParam)->message == kit::detail::Win32WakeMessage())
    ++g_wakeUps;
  return CallNextHookEx(g_hook, code, wParam, lParam);
}

}  // namespace

WakeUpCounter::WakeUpCounter() {
  g_wakeUps = 0;
  g_hook = SetWindowsHookExW(WH_GETMESSAGE, CountWakeUps, nullptr, GetCurrentThreadId());
}

WakeUpCounter::~WakeUpCounter() {
  if (g_hook) UnhookWindowsHookEx(g_hook);
  g_hook = nullptr;
}

int WakeUpCounter::Count() const { return g_hook ? g_wakeUps : -1; }

void DiscardPendingWakeUps() {
  MSG msg;
  const UINT wake = kit::detail::Win32WakeMessage();
  while (PeekMessageW(&msg, nullptr, wake, wake, PM_REMOVE)) {
  }
}

namespace backend {

void PumpOnce() {
  kit::Application::ProcessEvents();
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

Picture GrabWindow(kit::WindowImplBase& window) {
  Picture picture;
  const auto path = std::filesystem::temp_directory_path() /
                    ("kittest-grab-" + std::to_string(GetCurrentProcessId()) + ".png");
  if (!window.RenderToPng(path.string())) return picture;
  const auto decoded = kit::detail::Backend::Get()->DecodeImage(ReadWholeFile(path), std::nullopt);
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  if (!decoded) return picture;
  const auto& image = static_cast<const kit::detail::Win32Image&>(*decoded);
  picture.width = image.PixelSize().cx;
  picture.height = image.PixelSize().cy;
  picture.argb.reserve(static_cast<std::size_t>(picture.width) * picture.height);
  const std::vector<std::uint8_t>& bgra = image.Pixels();  // premultiplied
  for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) {
    const std::uint32_t a = bgra[i + 3];
    auto straight = [a](std::uint32_t c) {
      return a == 0 ? 0u : std::min<std::uint32_t>(255, (c * 255 + a / 2) / a);
    };
    picture.argb.push_back(a << 24 | straight(bgra[i + 2]) << 16 | straight(bgra[i + 1]) << 8 |
                           straight(bgra[i]));
  }
  return picture;
}

}  // namespace backend

Surface SurfaceOf(kit::WindowImplBase& window) {
  if (!window.Host()) return {};
  return Surface{static_cast<kit::detail::Win32NativeWindow&>(window.Host()->Native()).Handle()};
}

namespace {

// A callback of the system: a function of its calling convention (stdcall in a 32-bit program,
// which a lambda's conversion does not give).
BOOL CALLBACK FindPopup(HWND hwnd, LPARAM result) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  if (IsWindowVisible(hwnd) && std::wstring_view(name) == L"TarnwickKitWindow" &&
      (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0) {
    *reinterpret_cast<HWND*>(result) = hwnd;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

Surface ActivePopup() {
  // The kit's popups are its windows with the tool-window style (no task bar entry).
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindPopup, reinterpret_cast<LPARAM>(&found));
  return Surface{found};
}

kit::Point ToScreen(Surface surface, kit::Point client) {
  HWND hwnd = HandleOf(surface);
  const double scale = ScaleOf(hwnd);
  POINT p{static_cast<int>(client.x * scale), static_cast<int>(client.y * scale)};
  ClientToScreen(hwnd, &p);
  return kit::Point{static_cast<int>(p.x / scale), static_cast<int>(p.y / scale)};
}

void Press(Surface surface, kit::Point at) {
  Mouse(surface, WM_MOUSEMOVE, 0, at);
  Mouse(surface, WM_LBUTTONDOWN, MK_LBUTTON, at);
}

void MoveTo(Surface surface, kit::Point at, bool buttonHeld) {
  Mouse(surface, WM_MOUSEMOVE, buttonHeld ? MK_LBUTTON : 0, at);
}

void Release(Surface surface, kit::Point at) { Mouse(surface, WM_LBUTTONUP, 0, at); }

void Click(Surface surface, kit::Point at) {
  Press(surface, at);
  Release(surface, at);
}

void DoubleClick(Surface surface, kit::Point at) {
  // The system's order: the first click, then the double click and its release.
  Click(surface, at);
  Mouse(surface, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  Release(surface, at);
}

void KeyClick(Surface surface, char letter, bool ctrl) {
  HWND hwnd = HandleOf(surface);
  // The window reads Ctrl from the thread's key state, as it would while the key is held.
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  const BYTE control = keys[VK_CONTROL];
  if (ctrl) {
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
  }
  const auto vk = static_cast<WPARAM>(std::toupper(static_cast<unsigned char>(letter)));
  SendMessageW(hwnd, WM_KEYDOWN, vk, 1);
  // What TranslateMessage would make of it: the letter typed, nothing for a Ctrl shortcut.
  if (!ctrl) SendMessageW(hwnd, WM_CHAR, std::tolower(static_cast<unsigned char>(letter)), 1);
  SendMessageW(hwnd, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
  if (ctrl) {
    keys[VK_CONTROL] = control;
    SetKeyboardState(keys);
  }
}

void KeyClick(Surface surface, NamedKey key) {
  const WPARAM vk = key == NamedKey::Up       ? VK_UP
                    : key == NamedKey::Down   ? VK_DOWN
                    : key == NamedKey::Enter  ? VK_RETURN
                    : key == NamedKey::Escape ? VK_ESCAPE
                                              : VK_F4;
  HWND hwnd = HandleOf(surface);
  SendMessageW(hwnd, WM_KEYDOWN, vk, 1);
  SendMessageW(hwnd, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
}

kit::Rect WorkArea(Surface surface) {
  HWND hwnd = HandleOf(surface);
  const double scale = ScaleOf(hwnd);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info);
  return kit::Rect{
      static_cast<int>(info.rcWork.left / scale), static_cast<int>(info.rcWork.top / scale),
      static_cast<int>(info.rcWork.right / scale), static_cast<int>(info.rcWork.bottom / scale)};
}

void CloseFromWindowManager(Surface surface) { SendMessageW(HandleOf(surface), WM_CLOSE, 0, 0); }

bool IsMaximized(Surface surface) { return IsZoomed(HandleOf(surface)) != FALSE; }

bool HasChildWindows(Surface surface) { return GetWindow(HandleOf(surface), GW_CHILD) != nullptr; }

std::u16string ClipboardText() {
  std::u16string text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const char16_t*>(GlobalLock(data))) {
      text = chars;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

}  // namespace kittest
