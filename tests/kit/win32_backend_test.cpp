// The Win32 backend under Wine: the wake-ups of the UI thread from other threads, nested runs,
// real windows fed by window messages, the text engine, pictures and the program's resources.
// Runs on an X display (scripts/test-windows starts Xvfb, a compositor and the CJK fonts).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "backend.h"
#include "kit/kit.h"
#include "recording_window.h"
#include "text_placement.h"
#include "ui_inbox.h"
#include "win32_canvas.h"
#include "win32_test_support.h"

namespace {

using kit::detail::Backend;
using win32test::At;
using win32test::HandleOf;
using win32test::PumpUntil;
using win32test::ReadFile;

// One Application for the whole program, with the skin the build packed.
class AppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "kit_win32_tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<kit::Application>(argc, argv);
    ASSERT_TRUE(app_->SetSkinZip(ReadFile(TARNWICK_SKIN_ZIP))) << TARNWICK_SKIN_ZIP;
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<kit::Application> app_;
};
::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new AppEnvironment);

TEST(Win32Backend, WorkFromOtherThreadsRunsOnTheUiThreadInOrder) {
  auto& ui = kit::UiDispatcher::Instance();
  const DWORD uiThread = GetCurrentThreadId();
  constexpr int kThreads = 4, kEach = 1000;
  std::vector<std::pair<int, int>> seen;  // touched on the UI thread only
  bool offThread = false;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        ui.Post([&, t, i] {
          offThread |= GetCurrentThreadId() != uiThread;
          seen.emplace_back(t, i);
        });
      }
    });
  }
  for (auto& t : threads) t.join();
  ASSERT_TRUE(PumpUntil([&] { return seen.size() == kThreads * kEach; }))
      << seen.size() << " of " << kThreads * kEach << " ran";
  EXPECT_FALSE(offThread);
  int next[kThreads] = {};
  for (const auto& [t, i] : seen) ASSERT_EQ(i, next[t]++) << "thread " << t;
}

TEST(Win32Backend, NestedRunsEndInnerFirstAndNeverLeaveAQuitMessage) {
  Backend& backend = *Backend::Get();
  auto& ui = kit::UiDispatcher::Instance();
  // Quit before Run: Run returns at once (else the test's time-out ends it).
  auto early = backend.CreateModalLoop();
  early->Quit();
  early->Run();

  std::vector<std::string> order;
  auto outer = backend.CreateModalLoop();
  auto inner = backend.CreateModalLoop();
  std::thread worker;
  ui.Post([&] {
    order.push_back("outer");
    // A thread that waits on the UI thread while it runs the nested loop: its work must still
    // be woken for (the dispatcher's wake-up reaches nested loops).
    worker = std::thread([&] {
      ui.Invoke([&] { order.push_back("invoked"); });
      ui.Post([&] { inner->Quit(); });
    });
    kit::detail::UiInbox::BeforeNestedRun();
    inner->Run();
    order.push_back("inner ended");
    outer->Quit();
  });
  outer->Run();
  worker.join();
  EXPECT_EQ(order, (std::vector<std::string>{"outer", "invoked", "inner ended"}));
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

// Window messages posted to the native window, as the system would send them.
TEST(Win32Window, ButtonsAreClickedThroughWindowMessagesOnlyWhenReleasedOverThem) {
  struct Case {
    const char* name;
    bool releaseOver;
    bool clicked;
  };
  const Case cases[] = {{"released over the button", true, true},
                        {"dragged off and released elsewhere", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kittest::RecordingWindow window(u"ReleaseDlg.xml");
    ASSERT_TRUE(window.Create(nullptr, u"Downloader"));
    window.ShowWindow(true);
    kit::Control* button = window.GetPaintManager().FindControl(u"minbtn");
    ASSERT_NE(button, nullptr);
    const kit::Rect r = button->GetPos();
    const kit::Point over{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    const kit::Point away{over.x - 200, over.y + 200};
    HWND hwnd = HandleOf(window);
    PostMessageW(hwnd, WM_MOUSEMOVE, 0, At(over));
    PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(over));
    if (!c.releaseOver) PostMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, At(away));
    PostMessageW(hwnd, WM_LBUTTONUP, 0, At(c.releaseOver ? over : away));
    // A kit message posted after them arrives after them: the mouse has been handled then.
    window.PostMessage(kit::kWmUser + 7, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !window.messages.empty(); }));
    EXPECT_EQ(!window.clicks.empty(), c.clicked);
    window.DestroyWindow();
  }
}

TEST(Win32Window, RendersTheWindowWithItsShadowIntoAPicture) {
  kittest::RecordingWindow window(u"ReleaseDlg.xml");
  ASSERT_TRUE(window.Create(nullptr, u"Downloader"));
  window.ShowWindow(true);
  ASSERT_TRUE(window.GetPaintManager().FindControl(u"minbtn"));
  const auto path = std::filesystem::temp_directory_path() / "kit_win32_render.png";
  ASSERT_TRUE(window.RenderToPng(path.string()));
  const std::shared_ptr<kit::detail::Image> decoded =
      Backend::Get()->DecodeImage(ReadFile(path), std::nullopt);
  std::filesystem::remove(path);
  ASSERT_NE(decoded, nullptr);
  const kit::Size size = window.Host()->Native().ClientSize();
  ASSERT_EQ(decoded->PixelSize(), size);
  const auto& picture = static_cast<const kit::detail::Win32Image&>(*decoded);
  auto alphaAt = [&](int x, int y) {
    return picture.Pixels()[(static_cast<std::size_t>(y) * size.cx + x) * 4 + 3];
  };
  // Translucent window: the outer edge of the shadow is clear, the content opaque.
  EXPECT_EQ(alphaAt(0, 0), 0);
  EXPECT_EQ(alphaAt(size.cx / 2, size.cy / 2), 255);
  window.DestroyWindow();
}

TEST(Win32Text, MeasuresWithTheEngineItDrawsWith) {
  Backend& text = *Backend::Get();
  kit::detail::TextFormat format;
  format.font = kit::FontInfo{u"", 14, false, false, false};
  const int one = text.MeasureWidth(u"中文", format);
  // No width at all: the face (微软雅黑) has no font behind it in this system.
  ASSERT_GT(one, 14);
  EXPECT_NEAR(text.MeasureWidth(u"中文中文", format), 2 * one, 1);
  const std::vector<int> stops = text.CaretStops(u"中文ab", format.font);
  ASSERT_EQ(stops.size(), 5u);
  EXPECT_EQ(stops.front(), 0);
  EXPECT_TRUE(std::is_sorted(stops.begin(), stops.end()));
  EXPECT_NEAR(stops.back(), text.MeasureWidth(u"中文ab", format), 1);
  kit::detail::TextFormat markup = format;
  markup.markup = true;
  EXPECT_GT(text.MeasureWidth(u"<b>粗体文字</b>", markup), text.MeasureWidth(u"粗体文字", format));
  EXPECT_EQ(text.MeasureWidth(u"<c #ff0000>中文</c>", markup), one);
  format.align = 1;  // centred both ways
  const kit::Rect box{10, 10, 210, 50};
  const kit::Rect laid =
      kit::detail::TextRect(box, text.Measure(u"中文", box.Width(), format), format.align);
  EXPECT_NEAR(laid.left - box.left, box.right - laid.right, 2);
  EXPECT_NEAR(laid.top - box.top, box.bottom - laid.bottom, 2);
  const int line = text.LineHeight(format.font);
  EXPECT_GE(line, 14);
  EXPECT_LE(line, 30);
}

TEST(Win32Resources, ReadTheSkinArchiveAndThePictures) {
  Backend& backend = *Backend::Get();
  const std::optional<std::string> skin = backend.ReadResource(u"ZIPRES", kit::kSkinResourceId);
  ASSERT_TRUE(skin);
  EXPECT_EQ(*skin, ReadFile(TARNWICK_SKIN_ZIP));
  EXPECT_EQ(kit::Application::LoadEmbeddedSkin(), *skin);
  EXPECT_FALSE(backend.ReadResource(u"ZIPRES", 999));
  // Pictures: decoded premultiplied at their size; bytes that are no picture give none.
  const std::optional<std::string> icon =
      kit::Application::Instance()->ReadSkinFile("Images/icon.png");
  ASSERT_TRUE(icon);
  const auto decoded = backend.DecodeImage(*icon, std::nullopt);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->PixelSize(), (kit::Size{128, 128}));
  EXPECT_EQ(backend.DecodeImage("not a picture", std::nullopt), nullptr);
  EXPECT_EQ(backend.DecodeImage(icon->substr(0, 40), std::nullopt), nullptr);

  kittest::RecordingWindow window(u"ReleaseDlg.xml");
  ASSERT_TRUE(window.Create(nullptr, u"Downloader"));
  EXPECT_TRUE(window.Host()->Native().SetIcon(kit::kAppIconResourceId));
  EXPECT_FALSE(window.Host()->Native().SetIcon(999));
  window.DestroyWindow();
}

}  // namespace
