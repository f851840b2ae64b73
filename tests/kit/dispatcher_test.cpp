// Hand-offs to the user interface thread, message boxes from other threads and the seams that
// keep tests away from real dialogs and the desktop.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "kit_test_support.h"
#include "ui_inbox.h"

namespace {

using kittest::RecordingWindow;

class Dispatcher : public ::testing::Test {
 protected:
  void SetUp() override { kit::UiDispatcher::Instance().Restart(); }
  void TearDown() override { kit::UiDispatcher::Instance().Restart(); }
};

TEST_F(Dispatcher, PostKeepsEachThreadsOrderAndInvokeWaits) {
  auto& ui = kit::UiDispatcher::Instance();
  std::vector<std::pair<int, int>> seen;  // touched on the UI thread only
  std::atomic<int> invoked{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) ui.Post([&, t, i] { seen.emplace_back(t, i); });
      // Invoke returns only after the work ran, and after the thread's earlier posts.
      const bool done = ui.Invoke([&, t] {
        seen.emplace_back(t, 100);
        ++invoked;
      });
      EXPECT_TRUE(done);
    });
  }
  ASSERT_TRUE(kittest::PumpUntil([&] { return invoked.load() == 3; }));
  for (auto& t : threads) t.join();
  int next[3] = {0, 0, 0};
  for (auto [t, i] : seen) EXPECT_EQ(i, next[t]++);
  EXPECT_EQ(seen.size(), 303u);
  // On the UI thread itself Invoke runs at once.
  bool ran = false;
  EXPECT_TRUE(ui.Invoke([&] { ran = true; }));
  EXPECT_TRUE(ran);
}

TEST_F(Dispatcher, InvokeAfterTheModalRunEndedReturnsNotDone) {
  kittest::UseFixtureSkin();
  auto& ui = kit::UiDispatcher::Instance();
  RecordingWindow window;
  ASSERT_TRUE(window.Create(nullptr, u"main"));
  ui.TieToModalRun(&window);
  const kittest::OneShot quit(10, [&] { window.PostQuit(0); });
  window.ShowModal();
  EXPECT_TRUE(ui.IsShutDown());

  // A worker handing work over now is released at once, and the work never runs.
  bool ran = false;
  auto result = std::async(std::launch::async, [&] { return ui.Invoke([&] { ran = true; }); });
  ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_FALSE(result.get());
  EXPECT_FALSE(ui.Post([&] { ran = true; }));
  kittest::Pump(10);
  EXPECT_FALSE(ran);
  window.DestroyWindow();
}

TEST_F(Dispatcher, ShutdownReleasesWaitersTheUiThreadNeverServed) {
  auto& ui = kit::UiDispatcher::Instance();
  std::promise<void> queued;
  auto result = std::async(std::launch::async, [&] { return ui.Invoke([] {}); });
  // The UI thread does not pump here (as in a join during teardown); it stops the dispatcher.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ui.Shutdown();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_FALSE(result.get());
}

// A burst of hand-offs while the UI thread is busy costs it one wake-up, not one event each: the
// dispatcher's work and a window's posted messages alike.
TEST_F(Dispatcher, ABurstWakesTheUiThreadOnce) {
  kittest::UseFixtureSkin();
  auto& ui = kit::UiDispatcher::Instance();
  RecordingWindow window;
  ASSERT_TRUE(window.Create(nullptr, u"main"));
  kittest::Pump(10);
  kittest::WakeUpCounter counter;
  int ran = 0;  // UI thread only
  std::thread poster([&] {
    for (int i = 0; i < 1000; ++i) {
      ui.Post([&] { ++ran; });
      window.PostMessage(kit::kWmUser + 7, 0, i);
    }
  });
  poster.join();  // the UI thread pumps nothing meanwhile
  ASSERT_TRUE(kittest::PumpUntil([&] { return ran == 1000 && window.messages.size() == 1000; }));
  EXPECT_EQ(counter.Count(), 2) << "one wake-up for the dispatcher and one for the window";
  window.DestroyWindow();
}

// The orders of posting, invoking, stopping and restarting that once lost a wake-up: whatever
// came before, work handed over after a restart runs, and no waiter is left waiting.
TEST_F(Dispatcher, NoWakeUpIsLostAcrossShutdownAndRestart) {
  auto& ui = kit::UiDispatcher::Instance();
  struct Case {
    const char* what;
    std::function<void()> before;  // on the UI thread, which pumps nothing during it
  };
  auto postFromWorker = [&ui] {
    std::thread([&ui] { ui.Post([] {}); }).join();  // its wake-up is now in flight
  };
  const Case cases[] = {
      {"work queued and its wake-up in flight at shutdown",
       [&] {
         postFromWorker();
         ui.Shutdown();
         ui.Restart();
       }},
      {"its wake-up discarded with the loop's pending events (a receiver or loop torn down)",
       [&] {
         postFromWorker();
         ui.Shutdown();
         kittest::DiscardPendingWakeUps();
         ui.Restart();
       }},
      {"shutdown twice, then restart",
       [&] {
         postFromWorker();
         ui.Shutdown();
         ui.Shutdown();
         ui.Restart();
       }},
      {"restart while running",
       [&] {
         postFromWorker();
         ui.Restart();
       }},
      {"a waiter released by shutdown",
       [&] {
         auto waiter = std::async(std::launch::async, [&ui] { return ui.Invoke([] {}); });
         // Shutdown releases the waiter whether or not its work was queued yet.
         ui.Shutdown();
         EXPECT_EQ(waiter.wait_for(std::chrono::seconds(20)), std::future_status::ready);
         ui.Restart();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.before();
    std::atomic<int> done{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
      workers.emplace_back([&] {
        for (int i = 0; i < 20; ++i) ui.Post([] {});
        if (ui.Invoke([] {})) ++done;
      });
    }
    const bool ran = kittest::PumpUntil([&] { return done.load() == 4; });
    if (!ran) ui.Shutdown();  // releases the waiters, so the test reports instead of hanging
    for (auto& worker : workers) worker.join();
    ASSERT_TRUE(ran) << "work handed over after the restart never ran";
    ui.Restart();
  }
}

// Work queued behind a piece of work that runs a nested loop (a modal window, a box) runs inside
// that loop, instead of waiting for the loop to end.
TEST_F(Dispatcher, WorkQueuedBehindANestedRunRunsInsideIt) {
  kittest::UseFixtureSkin();
  auto& ui = kit::UiDispatcher::Instance();
  RecordingWindow dialog;
  ASSERT_TRUE(dialog.Create(nullptr, u"dialog"));
  bool endedByQueuedWork = false;
  bool timedOut = false;
  std::thread worker([&] {
    ui.Post([&] { dialog.ShowModal(); });
    ui.Post([&] {
      endedByQueuedWork = true;
      dialog.PostQuit(0);
    });
  });
  worker.join();  // both are queued before the UI thread pumps
  // The deadline: ends the run if the queued work never gets to it.
  const kittest::OneShot deadline(20000, [&] {
    timedOut = true;
    dialog.PostQuit(1);
  });
  ASSERT_TRUE(kittest::PumpUntil([&] { return endedByQueuedWork || timedOut; }, 25000));
  EXPECT_TRUE(endedByQueuedWork);
  EXPECT_FALSE(timedOut) << "the work behind the modal run waited for the run to end";
  dialog.DestroyWindow();
}

TEST_F(Dispatcher, MessageBoxFromAWorkerRunsOnTheUiThread) {
  auto presenter = std::make_shared<kit::RecordingPresenter>();
  kit::SetMessageBoxPresenter(presenter);
  presenter->QueueAnswer(kit::MessageResult::Yes);
  auto answer = std::async(std::launch::async, [] {
    return kit::MessageBox(nullptr, u"确定退出程序 ？", u"提示", kit::MessageIcon::Question,
                           kit::MessageButtons::YesNo);
  });
  ASSERT_TRUE(kittest::PumpUntil(
      [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_EQ(answer.get(), kit::MessageResult::Yes);
  ASSERT_EQ(presenter->Count(), 1u);
  EXPECT_EQ(presenter->Boxes()[0].caption, u"提示");
  EXPECT_EQ(presenter->Boxes()[0].icon, kit::MessageIcon::Question);

  // Unscripted: OK boxes answer Ok, Yes/No boxes the default answer.
  EXPECT_EQ(kit::MessageBox(nullptr, u"a", u"b", kit::MessageIcon::Error), kit::MessageResult::Ok);
  EXPECT_EQ(
      kit::MessageBox(nullptr, u"a", u"b", kit::MessageIcon::Question, kit::MessageButtons::YesNo),
      kit::MessageResult::No);
  presenter->SetDefaultYesNoAnswer(kit::MessageResult::Yes);
  EXPECT_EQ(
      kit::MessageBox(nullptr, u"a", u"b", kit::MessageIcon::Question, kit::MessageButtons::YesNo),
      kit::MessageResult::Yes);

  // After shutdown a worker's box is not shown and answers No.
  kit::UiDispatcher::Instance().Shutdown();
  auto late = std::async(std::launch::async, [] {
    return kit::MessageBox(nullptr, u"late", u"c", kit::MessageIcon::Question,
                           kit::MessageButtons::YesNo);
  });
  EXPECT_EQ(late.get(), kit::MessageResult::No);
  EXPECT_EQ(presenter->Count(), 4u);
}

TEST_F(Dispatcher, ShellAndFolderSeamsRecord) {
  auto opener = std::make_shared<kit::RecordingShellOpener>();
  kit::SetShellOpener(opener);
  EXPECT_FALSE(kit::OpenWithShell(u""));
  EXPECT_TRUE(kit::OpenWithShell(u"https://example.test/客服?id=1"));
  EXPECT_EQ(opener->Opened(), (std::vector<std::u16string>{u"https://example.test/客服?id=1"}));
  kit::SetShellOpener(nullptr);

  auto browser = std::make_shared<kit::ScriptedFolderBrowser>();
  kit::SetFolderBrowser(browser);
  browser->QueueAnswer(u"/tmp/games");
  EXPECT_EQ(kit::BrowseForFolder(nullptr, u"请选择"), std::optional<std::u16string>(u"/tmp/games"));
  EXPECT_EQ(kit::BrowseForFolder(nullptr, u"again"), std::nullopt);  // cancelled
  EXPECT_EQ(browser->Titles().size(), 2u);
  kit::SetFolderBrowser(nullptr);
}

}  // namespace
