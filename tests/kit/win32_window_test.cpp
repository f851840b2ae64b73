// The Win32 backend's windows under Wine: the tool tips of the windowless controls, repainting
// only what changed (the spinner) and the scale of a window at another DPI.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "backend.h"
#include "image_cache.h"
#include "kit/kit.h"
#include "recording_window.h"
#include "win32_canvas.h"
#include "win32_test_support.h"

#include <commctrl.h>

namespace {

using kit::detail::Backend;
using kit::detail::Win32NativeWindow;
using kit::detail::Win32ToolTip;
using win32test::At;
using win32test::CentreOf;
using win32test::HandleOf;
using win32test::NativeOf;
using win32test::PumpUntil;
using win32test::ReadFile;

// Handles what is queued for the window now: a kit message posted after it arrives after it.
void Settle(kittest::RecordingWindow& window) {
  const std::size_t before = window.messages.size();
  window.PostMessage(kit::kWmUser + 7, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return window.messages.size() > before; }))
      << "the window's queue was not handled";
}

std::u16string TipText(const Win32ToolTip& tip, HWND owner) {
  wchar_t buffer[256] = {};
  TOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.hwnd = owner;
  tool.uId = Win32ToolTip::kToolId;
  tool.lpszText = buffer;
  SendMessageW(tip.Window(), TTM_GETTEXTW, std::size(buffer), reinterpret_cast<LPARAM>(&tool));
  return std::u16string(reinterpret_cast<const char16_t*>(buffer));
}

bool TipVisible(const Win32ToolTip& tip) {
  return tip.Window() != nullptr && IsWindowVisible(tip.Window());
}

// The display's real pointer out of the way, over no window of the tests (they open centred).
void ParkPointer() { SetCursorPos(0, 0); }

POINT ScreenOf(HWND hwnd, kit::Point client) {
  POINT p{client.x, client.y};
  ClientToScreen(hwnd, &p);
  return p;
}

TEST(Win32ToolTip, ShowsAfterTheHoverDelayAndGoesWithThePointerAPressOrAKey) {
  struct Case {
    const char* name;
    std::function<void(HWND, kit::Point over, kit::Point away)> act;
    bool dismissed;  // stays away while the pointer stays over the same control
  };
  const Case cases[] = {
      {"the pointer leaves the window",
       [](HWND hwnd, kit::Point, kit::Point) { PostMessageW(hwnd, WM_MOUSELEAVE, 0, 0); }, false},
      {"the pointer moves to where no tip is",
       [](HWND hwnd, kit::Point, kit::Point away) {
         PostMessageW(hwnd, WM_MOUSEMOVE, 0, At(away));
       },
       false},
      {"a mouse button is pressed",
       [](HWND hwnd, kit::Point over, kit::Point away) {
         PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(over));
         // Dragged off and released elsewhere: no click (which would minimise the window).
         PostMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, At(away));
         PostMessageW(hwnd, WM_LBUTTONUP, 0, At(away));
       },
       false},
      {"a key is pressed",
       [](HWND hwnd, kit::Point, kit::Point) { PostMessageW(hwnd, WM_KEYDOWN, VK_SHIFT, 0); },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kittest::RecordingWindow window(u"ReleaseDlg.xml");
    ASSERT_TRUE(window.Create(nullptr, u"Downloader"));
    window.ShowWindow(true);
    const kit::Control* button = window.GetPaintManager().FindControl(u"minbtn");
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->GetToolTip(), u"最小化");
    const kit::Point over = CentreOf(*button);
    const kit::Size size = window.Host()->Native().ClientSize();
    const kit::Point away{size.cx / 2, size.cy / 2};
    ASSERT_TRUE(window.Host()->ToolTipAt(away).empty());
    HWND hwnd = HandleOf(window);
    const Win32ToolTip& tip = *NativeOf(window).ToolTip();
    // The real pointer over the button too, so that the system does not report it gone.
    const POINT screen = ScreenOf(hwnd, over);
    SetCursorPos(screen.x, screen.y);

    PostMessageW(hwnd, WM_MOUSEMOVE, 0, At(over));
    Settle(window);
    EXPECT_FALSE(TipVisible(tip)) << "shown before the hover delay";
    ASSERT_TRUE(PumpUntil([&] { return TipVisible(tip); }, 5000)) << "no tip after the delay";
    EXPECT_EQ(TipText(tip, hwnd), u"最小化");
    RECT placed{};
    GetWindowRect(tip.Window(), &placed);
    EXPECT_GT(placed.top, screen.y) << "the tip covers the pointer";

    c.act(hwnd, over, away);
    Settle(window);
    EXPECT_FALSE(TipVisible(tip));
    if (c.dismissed) {
      PostMessageW(hwnd, WM_MOUSEMOVE, 0, At(kit::Point{over.x + 1, over.y}));
      Settle(window);
      PumpUntil([] { return false; }, 2 * static_cast<int>(GetDoubleClickTime()));
      EXPECT_FALSE(TipVisible(tip)) << "a dismissed tip came back over the same control";
    }
    window.DestroyWindow();
  }
  ParkPointer();
}

// The areas the window puts on the screen from now on, in device pixels.
struct PresentLog {
  explicit PresentLog(Win32NativeWindow& native) : native_(native) {
    native_.ObservePresents([this](const RECT& area, bool whole) {
      areas.push_back(area);
      wholes.push_back(whole);
    });
  }
  ~PresentLog() { native_.ObservePresents(nullptr); }
  std::vector<RECT> areas;
  std::vector<bool> wholes;

 private:
  Win32NativeWindow& native_;
};

TEST(Win32Window, ARunningSpinnerRepaintsOnlyItsOwnArea) {
  ParkPointer();  // no hover anywhere in the window: the spinner alone changes
  kittest::RecordingWindow window(u"ReleaseDlg.xml");
  ASSERT_TRUE(window.Create(nullptr, u"Downloader"));
  window.ShowWindow(true);
  auto* spinner =
      dynamic_cast<kit::LoadingSpinner*>(window.GetPaintManager().FindControl(u"Loading"));
  ASSERT_NE(spinner, nullptr);
  ASSERT_TRUE(spinner->IsVisibleOnScreen());
  ASSERT_TRUE(window.Host()->Native().IsTranslucent()) << "the layered path is the one to check";
  Settle(window);  // the first whole picture is on the screen
  {
    PresentLog log(NativeOf(window));
    spinner->Start();
    ASSERT_TRUE(PumpUntil([&] { return log.areas.size() >= 6; }))
        << log.areas.size() << " frames of the spinner reached the screen";
    spinner->Stop();
    const kit::Rect r = spinner->GetPos();  // 96 dpi: device pixels are logical ones
    for (std::size_t i = 0; i < log.areas.size(); ++i) {
      const RECT& a = log.areas[i];
      SCOPED_TRACE("frame " + std::to_string(i));
      EXPECT_FALSE(log.wholes[i]);
      EXPECT_GE(a.left, r.left);
      EXPECT_GE(a.top, r.top);
      EXPECT_LE(a.right, r.right);
      EXPECT_LE(a.bottom, r.bottom);
      EXPECT_GT(a.right, a.left);
      EXPECT_GT(a.bottom, a.top);
    }
  }
  window.DestroyWindow();
}

bool HasDoubleDensityPictures(kit::WindowImplBase& window) {
  for (const auto& [name, entry] : window.GetPaintManager().Images().fromSkin)
    if (name.find(u"@2x.") != std::u16string::npos && entry) return true;
  return false;
}

kit::Size DeviceClientSize(HWND hwnd) {
  RECT client{};
  GetClientRect(hwnd, &client);
  return kit::Size{client.right - client.left, client.bottom - client.top};
}

kit::Size PictureSize(kit::WindowImplBase& window) {
  const auto path = std::filesystem::temp_directory_path() / "kit_win32_dpi.png";
  if (!window.RenderToPng(path.string())) return {};
  const auto decoded = Backend::Get()->DecodeImage(ReadFile(path), std::nullopt);
  std::filesystem::remove(path);
  return decoded ? decoded->PixelSize() : kit::Size{};
}

// Run at the prefix's DPI by ctest, and once more by scripts/test-windows with LogPixels at 144
// and TARNWICK_TEST_DPI=144: the window opens at the system's scale with the sharp pictures.
TEST(Win32Dpi, AWindowOpensAtTheSystemsScale) {
  const char* env = std::getenv("TARNWICK_TEST_DPI");
  const int dpi = env ? std::atoi(env) : 96;
  kittest::RecordingWindow window(u"ReleaseDlg.xml");
  ASSERT_TRUE(window.Create(nullptr, u"Downloader"));
  window.ShowWindow(true);
  const kit::Size logical = window.Host()->Native().ClientSize();
  // The layout's size (the shadow is drawn: the window is that size) in logical pixels.
  EXPECT_EQ(logical, window.Host()->Attributes().size);
  const kit::Size device = DeviceClientSize(HandleOf(window));
  EXPECT_NEAR(device.cx, logical.cx * dpi / 96.0, 1);
  EXPECT_NEAR(device.cy, logical.cy * dpi / 96.0, 1);
  EXPECT_EQ(PictureSize(window), device);
  EXPECT_EQ(HasDoubleDensityPictures(window), dpi > 96);
  window.DestroyWindow();
}

TEST(Win32Dpi, AChangeTakesTheSuggestedRectangleAndRepaintsAtTheNewScale) {
  kittest::RecordingWindow window(u"ReleaseDlg.xml");
  ASSERT_TRUE(window.Create(nullptr, u"Downloader"));
  window.ShowWindow(true);
  HWND hwnd = HandleOf(window);
  const kit::Size logical = window.Host()->Native().ClientSize();
  if (DeviceClientSize(hwnd) != logical) GTEST_SKIP() << "the system's scale is not 100 %";
  ASSERT_FALSE(HasDoubleDensityPictures(window));
  const kit::Rect button = window.GetPaintManager().FindControl(u"minbtn")->GetPos();
  Settle(window);
  RECT before{};
  GetWindowRect(hwnd, &before);
  // The system suggests the window's place on the monitor it moved to, at 150 %.
  const RECT suggested{before.left + 10, before.top + 20, before.left + 10 + logical.cx * 3 / 2,
                       before.top + 20 + logical.cy * 3 / 2};
  PresentLog log(NativeOf(window));
  SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  RECT now{};
  GetWindowRect(hwnd, &now);
  EXPECT_TRUE(EqualRect(&now, &suggested));
  EXPECT_EQ(DeviceClientSize(hwnd), (kit::Size{logical.cx * 3 / 2, logical.cy * 3 / 2}));
  // The layout keeps its logical size and places.
  EXPECT_EQ(window.Host()->Native().ClientSize(), logical);
  EXPECT_EQ(window.GetPaintManager().FindControl(u"minbtn")->GetPos(), button);
  ASSERT_TRUE(PumpUntil([&] { return !log.areas.empty(); })) << "nothing repainted";
  EXPECT_TRUE(log.wholes.front()) << "the first picture at the new scale must be whole";
  EXPECT_EQ(log.areas.front().right, logical.cx * 3 / 2);
  EXPECT_EQ(log.areas.front().bottom, logical.cy * 3 / 2);
  EXPECT_TRUE(HasDoubleDensityPictures(window));
  EXPECT_EQ(PictureSize(window), (kit::Size{logical.cx * 3 / 2, logical.cy * 3 / 2}));
  window.DestroyWindow();
}

}  // namespace
