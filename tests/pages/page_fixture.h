#pragma once
// What a page test runs against: the demo store over TLS, a fake host, the window's shared state,
// the request frame for the store, a fresh save folder and the recorded shell.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "kit/kit.h"
#include "pages/frame_state.h"
#include "pages/page_context.h"
#include "store/cancel_token.h"
#include "store/request.h"
#include "tests/pages/fake_host.h"
#include "tests/support/client_scenario.h"
#include "tests/support/demo_store.h"

namespace pagetest {

// The machine the pages run for: its fingerprint and the user id the store knows it by.
inline constexpr char kTestFingerprint[] = "Page CPU Family 6 Model 158 Stepping 10 BFEBFBFF";
inline constexpr char kTestUserId[] = "0123456789abcdef0123456789abcdef";

class PageWorld {
 public:
  explicit PageWorld(const nlohmann::json& scenario = testsupport::TestScenario());
  ~PageWorld();
  PageWorld(const PageWorld&) = delete;
  PageWorld& operator=(const PageWorld&) = delete;

  pages::PageContext Context() { return {host, state, requestFrame, cancel}; }
  // As the window's shutdown does: closing set, every request cancelled, the UI hand-off ended.
  void BeginShutdown();
  // The requests the store has received on a path that starts with `prefix`.
  int RequestCount(const std::string& prefix) const;
  // The file list of a status reply for the named files of the scenario.
  nlohmann::json FileList(const std::vector<std::string>& files) const;

  std::unique_ptr<testsupport::DemoStore> store;
  FakeHost host;
  pages::FrameState state;
  store::RequestFrame requestFrame;
  store::CancelToken cancel;
  std::shared_ptr<kit::RecordingShellOpener> opener;
  std::shared_ptr<kit::ScriptedFolderBrowser> browser;
  std::filesystem::path saveDir;
};

// Runs `work` on a thread of its own, as a worker of the window would, and joins it; a worker
// still busy at the end (a failed test) is released by the world's shutdown first.
class WorkerThread {
 public:
  WorkerThread(PageWorld& world, std::function<void()> work);
  ~WorkerThread();
  bool Finished() const { return finished_->load(); }

 private:
  PageWorld& world_;
  std::shared_ptr<std::atomic<bool>> finished_ = std::make_shared<std::atomic<bool>>(false);
  std::thread thread_;
};

std::string ReadFile(const std::filesystem::path& path);

// Waits (without running UI work) until `done` holds; false after `limit`.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit);
// Runs `work` (a join) and ends the whole test program with `what` when it has not returned
// within `limit`: a hung join cannot be abandoned any other way.
void MustFinishWithin(const std::function<void()>& work, std::chrono::milliseconds limit,
                      const char* what);

}  // namespace pagetest
