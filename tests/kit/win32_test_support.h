#pragma once
// What the Win32 backend's tests share: pumping the thread's messages with a deadline, reading a
// file, the native window behind a kit window and a point as a mouse message's lParam.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "kit/kit.h"
#include "win32_window.h"
#include "window_host.h"

namespace win32test {

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Runs the event loop until `done` or the deadline; false on the deadline.
inline bool PumpUntil(const std::function<bool()>& done, int maxMs = 10000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
  while (std::chrono::steady_clock::now() < deadline) {
    kit::Application::ProcessEvents();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

inline kit::detail::Win32NativeWindow& NativeOf(kit::WindowImplBase& window) {
  return static_cast<kit::detail::Win32NativeWindow&>(window.Host()->Native());
}

inline HWND HandleOf(kit::WindowImplBase& window) { return NativeOf(window).Handle(); }

inline LPARAM At(kit::Point p) { return MAKELPARAM(p.x, p.y); }

inline kit::Point CentreOf(const kit::Control& control) {
  const kit::Rect r = control.GetPos();
  return kit::Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

}  // namespace win32test
