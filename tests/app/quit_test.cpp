// Quitting while the task queue waits on a store that never answers: the whole program run ends
// at once, and no order reaches the store after the user has quit.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "app/frame_wnd.h"
#include "app/startup.h"
#include "identity/identity.h"
#include "kit/kit.h"
#include "tests/app/frame_harness.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr auto kQuitLimit = std::chrono::seconds(2);
const std::string kFingerprint = "Quit CPU Family 6 Model 158 Stepping 10 BFEBFBFF Unknown... 0 ";

// Runs fn on the UI thread and waits for it; false when the UI thread no longer takes work.
bool OnUi(const std::function<void()>& fn) { return kit::UiDispatcher::Instance().Invoke(fn); }

int TabOf(CFrameWnd& frame, std::u16string_view name) {
  auto* tab = dynamic_cast<kit::TabLayout*>(frame.GetPaintManager().FindControl(name));
  return tab != nullptr ? tab->GetCurSel() : -2;
}

void ClickOn(CFrameWnd& frame, std::u16string_view name) {
  kit::PaintManager& paint = frame.GetPaintManager();
  paint.SendNotify(paint.FindControl(name), kit::kNotifyClick);
}

// Polls a condition from the driving thread until it holds or the deadline passes.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

int CountRequests(testsupport::DemoStore& store, const std::string& prefix) {
  int count = 0;
  for (const auto& request : store.Requests()) {
    if (request.path.rfind(prefix, 0) == 0) ++count;
  }
  return count;
}

struct QuitCase {
  const char* what;
  const char* stalledEndpoint;  // "create" or "status"
  const char* stalledPath;      // the request that must be hanging when the user quits
  bool paidOrderInHistory;
  // Runs on the UI thread once the product page is shown: starts the request that will hang.
  std::function<void(CFrameWnd&)> start;
};

// What the driving thread saw; read by the test after RunClient has returned.
struct DriveResult {
  std::string failure;  // empty when every step went as planned
  Clock::time_point quitAt{};
  bool hiddenAtOnce = false;
  bool stallLifted = false;  // the run overran its limit: the stall was lifted so that it ends
};

// Drives the window from outside its modal run, as a user would: waits for the product page,
// starts the request, waits until the store holds it, then answers "是" to Alt+F4.
void Drive(const QuitCase& c, testsupport::DemoStore& store, DriveResult& result, std::mutex& mutex,
           std::condition_variable& returnedCv, const bool& returned) {
  CFrameWnd& frame = CFrameWnd::Instance();
  auto fail = [&result](std::string why) { result.failure = std::move(why); };
  bool onProductPage = false;
  bool sawHistory = false;
  const bool pageShown = WaitUntil(
      [&] {
        OnUi([&] {
          // The history window opens by itself for a returning user; close it as a user would.
          if (kit::WindowImplBase* history = frame.HistoryWindow()) {
            sawHistory = true;
            history->Close();
          }
          onProductPage = TabOf(frame, u"MainTablayout") == 0 &&
                          (!c.paidOrderInHistory || sawHistory) && frame.HistoryWindow() == nullptr;
        });
        return onProductPage;
      },
      std::chrono::seconds(20));
  if (!pageShown) {
    fail("the product page never came");
  } else {
    OnUi([&] { c.start(frame); });
    if (!WaitUntil([&] { return CountRequests(store, c.stalledPath) >= 1; },
                   std::chrono::seconds(20))) {
      fail(std::string("the store never received ") + c.stalledPath);
    }
  }
  OnUi([&] {
    bool handled = false;
    frame.OnSysCommand(kit::kScClose, 0, handled);  // the box is answered "是"
    result.quitAt = Clock::now();
    result.hiddenAtOnce = !frame.IsWindowVisible();
  });
  std::unique_lock lock(mutex);
  if (!returnedCv.wait_for(lock, kQuitLimit, [&] { return returned; })) {
    // The run hangs on the stalled request: let it go, so the test can report instead of hang.
    result.stallLifted = true;
    lock.unlock();
    store.SetStall(c.stalledEndpoint, false);
  }
}

TEST(Quit, EndsAtOnceWhileTheQueueWaitsOnAStalledStore) {
  const QuitCase cases[] = {
      {"order creation (payment button pressed twice)", "create", "/game/create", false,
       [](CFrameWnd& frame) {
         ClickOn(frame, u"ToWxpay");
         ClickOn(frame, u"ToWxpay");
       }},
      {"file list of a paid order from the history", "status", "/game/status/", true,
       [](CFrameWnd& frame) { frame.PostMessage(pages::kWmHistoryDownload, 0, 0); }},
  };
  const std::string hwid = identity::MakeUserId(kFingerprint);
  for (const QuitCase& c : cases) {
    SCOPED_TRACE(c.what);
    json scenario = apptest::TestScenario();
    if (c.paidOrderInHistory) {
      scenario["orders"] = json::array({{{"order_sn", "Q0000000001"},
                                         {"hwid", hwid},
                                         {"productid", 1},
                                         {"pluginid", 0},
                                         {"payby", "wxpay"},
                                         {"price", 19.9},
                                         {"title", "已付"},
                                         {"status", 2},
                                         {"create_at", "2026-12-01 10:00:00"}}});
    }
    auto store = testsupport::DemoStore::Start(scenario);
    setenv("TARNWICK_STORE_URL", store->BaseUrl().c_str(), 1);
    setenv("TARNWICK_STORE_CA", store->CaFile().c_str(), 1);
    store->SetStall(c.stalledEndpoint, true);
    const std::size_t ordersBefore = store->Orders(hwid).size();

    auto boxes = std::make_shared<kit::RecordingPresenter>();
    boxes->SetDefaultYesNoAnswer(kit::MessageResult::Yes);
    kit::SetMessageBoxPresenter(boxes);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tarnwick-quit-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);

    std::mutex mutex;
    std::condition_variable returnedCv;
    bool returned = false;
    DriveResult result;
    std::thread driver;
    app::StartupSources sources;
    sources.fingerprint = [] { return kFingerprint; };
    sources.userId = [](std::string_view fingerprint) { return identity::MakeUserId(fingerprint); };
    sources.modulePath = [&folder] { return (folder / "tarnwick").string(); };
    sources.skinArchive = [] { return apptest::SkinArchive(); };
    sources.onMainWindowCreated = [&] {
      driver = std::thread([&] { Drive(c, *store, result, mutex, returnedCv, returned); });
    };

    const int exitCode = app::RunClient(*kit::Application::Instance(), sources);
    const auto endedAt = Clock::now();
    {
      std::lock_guard lock(mutex);
      returned = true;
    }
    returnedCv.notify_all();
    ASSERT_TRUE(driver.joinable());
    driver.join();
    kit::UiDispatcher::Instance().Restart();
    kit::SetMessageBoxPresenter(std::make_shared<kit::RecordingPresenter>());

    ASSERT_EQ(result.failure, "");
    EXPECT_EQ(exitCode, app::kExitOk);
    EXPECT_TRUE(result.hiddenAtOnce) << "the window stayed on screen after the user quit";
    EXPECT_FALSE(result.stallLifted) << "the run did not end within 2 s of the quit";
    EXPECT_LT(endedAt - result.quitAt, kQuitLimit);
    // The held request was the only one: the second queued payment sent nothing, and the store
    // never answered the first, so no order exists that the user did not wait for.
    EXPECT_EQ(CountRequests(*store, c.stalledPath), 1);
    EXPECT_EQ(store->Orders(hwid).size(), ordersBefore);
    store->Stop();  // drops the request it still holds, without effect
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
}

}  // namespace
