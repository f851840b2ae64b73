#pragma once
// Shared pieces of the kit tests, the same on every backend: an in-memory skin built from the
// fixture layouts, generated pictures, pumping the event loop, what a window shows, and input
// given to a native window the way the system would give it (kit_test_support_qt.cpp and
// kit_test_support_win32.cpp say how on each).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "recording_window.h"

namespace kit::detail {
class Ticker;
}

namespace kittest {

// ZIP archive bytes holding `files` (path -> content).
std::string MakeZip(const std::map<std::string, std::string>& files);
// PNG bytes of a w x h picture filled with `argb`, and of one with the given pixels (row by row,
// straight alpha).
std::string PngBytes(int width, int height, std::uint32_t argb);
std::string PngBytes(int width, int height, const std::vector<std::uint32_t>& argb);
// The fixture layouts of tests/fixtures/kit plus a few pictures, and `extra` on top.
std::map<std::string, std::string> FixtureFiles();
void UseSkin(const std::map<std::string, std::string>& files);
void UseFixtureSkin();
// The program's real skin as built (skin.zip); empty when the tests were built without it.
std::string BuiltSkinArchive();
// Runs the event loop until `done` is true or about `maxMs` have passed.
bool PumpUntil(const std::function<bool()>& done, int maxMs = 5000);
void Pump(int ms);
// Runs `work` once on the UI thread after about `ms`, from whatever loop runs then (a modal
// run); never once the object is gone.
class OneShot {
 public:
  OneShot(int ms, std::function<void()> work);
  ~OneShot();
  OneShot(const OneShot&) = delete;
  OneShot& operator=(const OneShot&) = delete;

 private:
  std::unique_ptr<kit::detail::Ticker> ticker_;
  std::function<void()> work_;
  bool fired_ = false;
};

// Counts the wake-ups of the UI thread (the dispatcher's and the windows' posted messages) that
// reach it while it lives.
class WakeUpCounter {
 public:
  WakeUpCounter();
  ~WakeUpCounter();
  WakeUpCounter(const WakeUpCounter&) = delete;
  WakeUpCounter& operator=(const WakeUpCounter&) = delete;
  int Count() const;
};
// Drops the wake-ups waiting in the event loop (as a torn-down loop or receiver would).
void DiscardPendingWakeUps();

// What a window shows: straight ARGB pixels, row by row.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
  bool IsNull() const { return width <= 0 || height <= 0; }
  std::uint32_t Pixel(int x, int y) const {
    return argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x)];
  }
  std::uint32_t Rgb(int x, int y) const { return Pixel(x, y) & 0x00FFFFFFu; }
  Picture Part(const kit::Rect& area) const;
};
// All of what a window shows now, or the part `area` of it in window coordinates.
Picture Grab(kit::WindowImplBase& window);
Picture Grab(kit::WindowImplBase& window, const kit::Rect& area);

// A native window tests send input to: a kit window's own, or a popup the kit opened.
struct Surface {
  void* handle = nullptr;
  explicit operator bool() const { return handle != nullptr; }
};
Surface SurfaceOf(kit::WindowImplBase& window);
// The popup that is open now (a combo's list); none when there is none.
Surface ActivePopup();
// Where a point of the surface lies on the screen.
kit::Point ToScreen(Surface surface, kit::Point client);
// The left button, as the system reports it.
void Press(Surface surface, kit::Point at);
void MoveTo(Surface surface, kit::Point at, bool buttonHeld = false);
void Release(Surface surface, kit::Point at);
void Click(Surface surface, kit::Point at);
void DoubleClick(Surface surface, kit::Point at);
// A letter key ('A'..'Z', typing it in lower case), alone or with Ctrl.
void KeyClick(Surface surface, char letter, bool ctrl = false);
// A key that types nothing, pressed and released.
enum class NamedKey { Up, Down, Enter, Escape, F4 };
void KeyClick(Surface surface, NamedKey key);
// The work area of the screen the surface is on, in the kit's screen coordinates.
kit::Rect WorkArea(Surface surface);
// The window manager's close (Alt+F4, the task bar).
void CloseFromWindowManager(Surface surface);
bool IsMaximized(Surface surface);
// Whether the system holds any child window inside (the kit's controls are none).
bool HasChildWindows(Surface surface);
std::u16string ClipboardText();

}  // namespace kittest
