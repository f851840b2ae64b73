// The window: posted messages and their order, timers, modal runs and their owner, the system
// commands (close, minimise, caption double click) and the popup menu.
#include <gtest/gtest.h>

#include <thread>

#include "input_router.h"
#include "kit_test_support.h"
#include "window_host.h"

namespace {

using kittest::RecordingWindow;

class Window : public ::testing::Test {
 protected:
  void SetUp() override { kittest::UseFixtureSkin(); }
};

kittest::Surface HostOf(kit::WindowImplBase& w) { return kittest::SurfaceOf(w); }

kit::Point CentreOf(const kit::Control* control) {
  const kit::Rect r = control->GetPos();
  return kit::Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

TEST_F(Window, PostedMessagesArriveInOrderFromEveryThread) {
  RecordingWindow window;
  ASSERT_TRUE(window.Create(nullptr, u"w"));
  constexpr int kPerThread = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i)
        window.PostMessage(kit::kWmUser + 150, static_cast<kit::WParam>(t), i);
    });
  }
  for (auto& t : threads) t.join();
  ASSERT_TRUE(kittest::PumpUntil([&] { return window.messages.size() >= 3 * kPerThread; }));
  int next[3] = {0, 0, 0};
  for (const auto& m : window.messages) {
    ASSERT_EQ(m.msg, kit::kWmUser + 150);
    EXPECT_EQ(m.lParam, next[m.wParam]++) << "thread " << m.wParam;
  }
  window.DestroyWindow();
  // Once destroyed, posting fails instead of reaching a dead window.
  EXPECT_FALSE(window.PostMessage(kit::kWmUser, 0, 0));
}

TEST_F(Window, TimersTickAsTimerMessagesUntilKilled) {
  RecordingWindow window;
  ASSERT_TRUE(window.Create(nullptr, u"w"));
  auto ticks = [&](kit::WParam id) {
    return std::count_if(
        window.messages.begin(), window.messages.end(),
        [&](const kittest::Message& m) { return m.msg == kit::kWmTimer && m.wParam == id; });
  };
  ASSERT_TRUE(window.SetTimer(2000, 10));
  ASSERT_TRUE(window.SetTimer(2019, 10));
  ASSERT_TRUE(kittest::PumpUntil([&] { return ticks(2000) >= 3 && ticks(2019) >= 3; }));
  EXPECT_TRUE(window.KillTimer(2000));
  EXPECT_FALSE(window.KillTimer(2000));
  const auto before = ticks(2000);
  const auto other = ticks(2019);
  ASSERT_TRUE(kittest::PumpUntil([&] { return ticks(2019) >= other + 3; }));
  EXPECT_EQ(ticks(2000), before);
  window.DestroyWindow();
  EXPECT_FALSE(window.SetTimer(1, 10));
}

TEST_F(Window, ModalChildDisablesItsOwnerUntilItEnds) {
  RecordingWindow owner;
  ASSERT_TRUE(owner.Create(nullptr, u"owner"));
  owner.ShowWindow(true);
  RecordingWindow child;
  ASSERT_TRUE(child.Create(&owner, u"child"));
  bool ownerDisabledDuringRun = false;
  const kittest::OneShot check(20, [&] {
    ownerDisabledDuringRun = !owner.IsWindowEnabled();
    child.Close();  // posted close: destroyed when handled
  });
  EXPECT_EQ(child.ShowModal(), 0);
  EXPECT_TRUE(ownerDisabledDuringRun);
  EXPECT_TRUE(owner.IsWindowEnabled());
  EXPECT_FALSE(child.IsWindow());
  EXPECT_EQ(child.finalCount, 1);
  owner.DestroyWindow();
}

TEST_F(Window, DestroyingTheOwnerEndsTheOwnedModalRun) {
  RecordingWindow owner;
  ASSERT_TRUE(owner.Create(nullptr, u"owner"));
  RecordingWindow child;
  ASSERT_TRUE(child.Create(&owner, u"child"));
  // A worker's close request reaches the owner while the child runs modally.
  const kittest::OneShot closeOwner(10, [&] { owner.PostMessage(kit::kWmClose); });
  child.ShowModal();
  EXPECT_FALSE(child.IsWindow());
  EXPECT_FALSE(owner.IsWindow());
  EXPECT_EQ(child.finalCount, 1);
  EXPECT_EQ(owner.finalCount, 1);
}

TEST_F(Window, PostQuitEndsTheRunWithoutDestroying) {
  RecordingWindow window;
  ASSERT_TRUE(window.Create(nullptr, u"w"));
  const kittest::OneShot quit(10, [&] { window.PostQuit(7); });
  EXPECT_EQ(window.ShowModal(), 7);
  EXPECT_TRUE(window.IsWindow());
  EXPECT_EQ(window.finalCount, 0);
  window.DestroyWindow();
}

// A window that deletes itself when destroyed, as the order history window does.
class SelfDeletingWindow : public RecordingWindow {
 public:
  explicit SelfDeletingWindow(bool* deleted) : deleted_(deleted) {}
  ~SelfDeletingWindow() override { *deleted_ = true; }
  void OnFinalMessage() override { delete this; }
  void OnClick(kit::TNotifyUI&) override { Close(); }

 private:
  bool* deleted_;
};

TEST_F(Window, ModalRunSurvivesAWindowThatDeletesItself) {
  bool deleted = false;
  auto* window = new SelfDeletingWindow(&deleted);  // NOLINT: deletes itself, as the test needs
  ASSERT_TRUE(window->Create(nullptr, u"w"));
  const kittest::OneShot click(
      10, [window] { window->GetPaintManager().Find<kit::Button>(u"kfBtn")->Activate(); });
  EXPECT_EQ(window->ShowModal(), 0);
  EXPECT_TRUE(deleted);
}

TEST_F(Window, SystemCloseGoesToOnSysCommand) {
  RecordingWindow window;
  ASSERT_TRUE(window.Create(nullptr, u"w"));
  window.ShowWindow(true);
  // The window manager's close (Alt+F4) arrives as a close event on the native window.
  kittest::CloseFromWindowManager(HostOf(window));
  ASSERT_EQ(window.sysCommands.size(), 1u);
  EXPECT_EQ(window.sysCommands[0], kit::kScClose);
  kittest::Pump(10);
  EXPECT_TRUE(window.IsWindow());  // handled: the window decides

  // Unhandled, the default closes the window (through the close message).
  window.handleSysCommands = false;
  window.SendMessage(kit::kWmSysCommand, kit::kScClose, 0);
  ASSERT_TRUE(kittest::PumpUntil([&] { return !window.IsWindow(); }));
  EXPECT_EQ(window.finalCount, 1);
}

TEST_F(Window, CaptionDoubleClickNeverMaximises) {
  RecordingWindow window;
  ASSERT_TRUE(window.Create(nullptr, u"w"));
  window.handleSysCommands = false;  // even the default processing must not maximise
  window.ShowWindow(true);
  const kittest::Surface host = HostOf(window);
  // The title label takes no input, so the double click reaches the caption area.
  kittest::DoubleClick(host, kit::Point{100, 20});
  ASSERT_EQ(window.sysCommands.size(), 1u);
  EXPECT_EQ(window.sysCommands[0], kit::kScMaximizeByCaption);
  EXPECT_FALSE(kittest::IsMaximized(host));
  // Below the caption area nothing is sent.
  kittest::DoubleClick(host, kit::Point{100, 200});
  EXPECT_EQ(window.sysCommands.size(), 1u);
  window.DestroyWindow();
}

TEST_F(Window, MinimiseThroughTheSystemCommandPath) {
  RecordingWindow window;
  ASSERT_TRUE(window.Create(nullptr, u"w"));
  window.handleSysCommands = false;
  window.ShowWindow(true);
  window.SendMessage(kit::kWmSysCommand, kit::kScMinimize, 0);
  EXPECT_EQ(window.sysCommands, (std::vector<kit::WParam>{kit::kScMinimize}));
  EXPECT_TRUE(window.IsMinimized());
  window.SendMessage(kit::kWmSysCommand, kit::kScRestore, 0);
  EXPECT_FALSE(window.IsMinimized());
  window.DestroyWindow();
}

TEST_F(Window, ButtonClickByMouseNotifies) {
  RecordingWindow window;
  ASSERT_TRUE(window.Create(nullptr, u"w"));
  window.ShowWindow(true);
  kit::Control* kf = window.GetPaintManager().FindControl(u"kfBtn");
  // The controls are drawn by the kit: the window is the only native window.
  EXPECT_FALSE(kittest::HasChildWindows(HostOf(window)));
  kittest::Click(HostOf(window), CentreOf(kf));
  EXPECT_EQ(window.clicks, (std::vector<std::u16string>{u"kfBtn"}));
  // A disabled button takes no clicks.
  kit::Control* close = window.GetPaintManager().FindControl(u"closebtn");
  kittest::Click(HostOf(window), CentreOf(close));
  EXPECT_EQ(window.clicks.size(), 1u);
  window.DestroyWindow();
}

TEST_F(Window, MenuItemPostsItsCommandAndCloses) {
  RecordingWindow window;
  ASSERT_TRUE(window.Create(nullptr, u"w"));
  window.ShowWindow(true);
  std::u16string received;
  std::u16string userData;
  window.onMessage = [&](std::uint32_t msg, kit::WParam w, kit::LParam) {
    if (msg != kit::kWmMenuCommand) return;
    std::unique_ptr<kit::MenuCommand> command = kit::TakeMenuCommand(w);
    received = command->name;
    userData = command->userData;
  };
  kit::MenuWnd menu;
  const kit::Point at = window.ClientToScreen(kit::Point{30, 60});
  ASSERT_TRUE(menu.Init(u"Menu.xml", at, window));
  EXPECT_TRUE(menu.IsWindowVisible());
  EXPECT_EQ(menu.GetWindowRect().left, at.x);
  EXPECT_EQ(menu.GetWindowRect().top, at.y);
  auto* item = menu.GetPaintManager().Find<kit::MenuElement>(u"service");
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->Activate());
  ASSERT_TRUE(kittest::PumpUntil([&] { return !received.empty() && !menu.IsWindow(); }));
  EXPECT_EQ(received, u"Service");
  EXPECT_EQ(userData, u"u1");

  // A menu whose layout is missing fails without ending the program.
  kit::MenuWnd broken;
  EXPECT_FALSE(broken.Init(u"NoMenu.xml", at, window));
  window.DestroyWindow();
}

// Escape that no control takes closes a dialog (a window another owns) as its close button does;
// the main window stays, its close asks first.
TEST_F(Window, EscapeClosesADialogNotTheMainWindow) {
  RecordingWindow owner;
  ASSERT_TRUE(owner.Create(nullptr, u"owner"));
  owner.ShowWindow(true);
  kittest::KeyClick(HostOf(owner), kittest::NamedKey::Escape);
  kittest::Pump(20);
  EXPECT_TRUE(owner.sysCommands.empty());
  EXPECT_TRUE(owner.IsWindow());
  RecordingWindow child;
  child.handleSysCommands = false;  // the default close, as the history window has it
  ASSERT_TRUE(child.Create(&owner, u"child"));
  const kittest::OneShot escape(
      20, [&] { kittest::KeyClick(HostOf(child), kittest::NamedKey::Escape); });
  // Should Escape do nothing, the run still ends (and the check below fails).
  const kittest::OneShot deadline(5000, [&] { child.Close(); });
  EXPECT_EQ(child.ShowModal(), 0);
  EXPECT_EQ(child.sysCommands, std::vector<kit::WParam>{kit::kScClose});
  EXPECT_FALSE(child.IsWindow());
  EXPECT_TRUE(owner.IsWindow());
  owner.DestroyWindow();
}

// The menu takes the focus on its first item when it opens; Up and Down walk the items round the
// ends, so a keyboard (and a screen reader) user chooses without the mouse.
TEST_F(Window, TheMenuIsWalkedWithTheArrows) {
  RecordingWindow window;
  ASSERT_TRUE(window.Create(nullptr, u"w"));
  window.ShowWindow(true);
  kit::MenuWnd menu;
  ASSERT_TRUE(menu.Init(u"Menu.xml", window.ClientToScreen(kit::Point{30, 60}), window));
  kit::PaintManager& items = menu.GetPaintManager();
  auto focused = [&] {
    kit::Control* c = items.Input().Focused();
    return c ? c->GetName() : std::u16string(u"-");
  };
  EXPECT_EQ(focused(), u"Service");
  EXPECT_EQ(items.GetRoot()->GetAccessRole(), kit::AccessRole::Menu);
  const kittest::Surface surface = kittest::SurfaceOf(menu);
  kittest::KeyClick(surface, kittest::NamedKey::Up);
  const std::u16string last = focused();
  EXPECT_EQ(last, u"Remote") << "Up from the first item goes round to the last";
  kittest::KeyClick(surface, kittest::NamedKey::Down);
  EXPECT_EQ(focused(), u"Service");
  window.DestroyWindow();
}

TEST_F(Window, MenuClosesWithItsWindow) {
  RecordingWindow target;
  ASSERT_TRUE(target.Create(nullptr, u"t"));
  kit::MenuWnd menu;
  ASSERT_TRUE(menu.Init(u"Menu.xml", kit::Point{0, 0}, target));
  target.PostMessage(kit::kWmClose);
  ASSERT_TRUE(kittest::PumpUntil([&] { return !target.IsWindow(); }));
  EXPECT_FALSE(menu.IsWindow());
  EXPECT_TRUE(target.messages.empty() || target.messages.back().msg != kit::kWmMenuCommand);
}

TEST_F(Window, IconAndCentring) {
  RecordingWindow window;
  ASSERT_TRUE(window.Create(nullptr, u"w"));
  // The test program embeds no icon resource.
  EXPECT_FALSE(window.SetIcon(kit::kAppIconResourceId));
  window.CenterWindow();
  window.ShowWindow(true);
  EXPECT_EQ(window.GetWindowRect().Width(), 420);
  EXPECT_EQ(window.GetWindowRect().Height(), 320);
  window.DestroyWindow();
}

}  // namespace
