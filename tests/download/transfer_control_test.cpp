// Pause, continue, the teardown's stop and overlapping tasks on one running transfer.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "demo_store.h"
#include "download/downloader.h"
#include "download/save_folder.h"
#include "transfer_support.h"

namespace downloadtest {
namespace {

using nlohmann::json;

constexpr std::uint64_t kSlowSize = 2000000;
constexpr std::uint64_t kThrottle = 200000;  // bytes per second: about ten seconds per file

class TransferControlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const json scenario = {{"files",
                            {{{"name", "slow"},
                              {"file", "slow.bin"},
                              {"size", kSlowSize},
                              {"fault", {{"throttle", kThrottle}}}},
                             {{"name", "quick"}, {"file", "quick.bin"}, {"size", 500000}}}}};
    store_ = testsupport::DemoStore::Start(scenario).release();
  }
  static void TearDownTestSuite() {
    delete store_;
    store_ = nullptr;
  }

  std::unique_ptr<CDownloader> Make(const std::string& file) {
    download::SetSaveFolder(dir_.Path().string());
    auto downloader = std::make_unique<CDownloader>(store_->FileUrl(file), file, 0, &callback_);
    downloader->SetCaFile(store_->CaFile());
    return downloader;
  }

  static testsupport::DemoStore* store_;
  ScratchFolder dir_{"control"};
  RecordingCallback callback_;
};

testsupport::DemoStore* TransferControlTest::store_ = nullptr;

TEST_F(TransferControlTest, PauseStopsReportsAndContinueResumesThem) {
  auto downloader = Make("slow.bin");
  downloader->SetRetryDelays({std::chrono::milliseconds(10), std::chrono::milliseconds(10)});
  std::thread task([&] { downloader->StartOrResume(); });
  ASSERT_TRUE(callback_.WaitForProgress(0, 3));

  downloader->Pause();
  // One report may already be under way when the request is made; after that, silence. The
  // pause lasts longer than the five-second low-speed window, which must not end the transfer.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const std::size_t whilePaused = callback_.ProgressCount(0);
  std::this_thread::sleep_for(std::chrono::milliseconds(5000));
  EXPECT_EQ(callback_.ProgressCount(0), whilePaused);

  // The continue step comes from a second pool task, as when the button is pressed again.
  std::thread resume([&] { downloader->StartOrResume(); });
  resume.join();
  ASSERT_TRUE(callback_.WaitForProgress(0, whilePaused + 2));
  task.join();

  EXPECT_EQ(callback_.States(0), (std::vector<int>{100, 300, 400, 0}));
  EXPECT_TRUE(EqualsGeneratedFile(dir_ / "slow.bin", "slow.bin", kSlowSize));
  // A pause and a continue need no retry, and the bar never goes back.
  EXPECT_EQ(callback_.RetryCount(0), 0u);
  double last = 0;
  for (const Report& report : callback_.Reports()) {
    if (report.kind != Report::Kind::Progress) continue;
    EXPECT_GE(report.received, last);
    last = report.received;
  }
}

TEST_F(TransferControlTest, PauseAboveNinetyNinePercentIsIgnored) {
  auto downloader = Make("quick.bin");
  downloader->StartOrResume();
  ASSERT_EQ(callback_.States(0), (std::vector<int>{100, 0}));
  downloader->Pause();
  downloader->StartOrResume();
  EXPECT_EQ(callback_.States(0), (std::vector<int>{100, 0})) << "a finished file stays finished";
}

TEST_F(TransferControlTest, StopReportsStoppedAndNothingAfterIt) {
  auto downloader = Make("slow.bin");
  std::thread task([&] { downloader->StartOrResume(); });
  ASSERT_TRUE(callback_.WaitForProgress(0, 2));
  downloader->Stop();
  task.join();  // the transfer aborts at its next callback instead of running to the end

  const auto reports = callback_.Reports();
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().kind, Report::Kind::State);
  EXPECT_EQ(reports.back().code, 500);
  EXPECT_EQ(callback_.States(0), (std::vector<int>{100, 500}));
  EXPECT_FALSE(downloader->IsRunning());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "slow.bin"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "slow.bin.tmp")) << "kept for the next run";
}

TEST_F(TransferControlTest, StopWhilePausedEndsTheWait) {
  auto downloader = Make("slow.bin");
  std::thread task([&] { downloader->StartOrResume(); });
  ASSERT_TRUE(callback_.WaitForProgress(0, 1));
  downloader->Pause();
  ASSERT_TRUE(callback_.WaitForState(0, 300));
  downloader->Stop();
  task.join();
  EXPECT_EQ(callback_.States(0), (std::vector<int>{100, 300, 500}));
}

// Pauses its downloader from the report of 100, before anything is written: the transfer then
// waits until it is continued or stopped.
class PauseOnStart : public RecordingCallback {
 public:
  void OnStateChanged(int index, int code) override {
    RecordingCallback::OnStateChanged(index, code);
    if (code == CDownloader::StateStarted) downloader->Pause();
  }
  CDownloader* downloader = nullptr;
};

TEST_F(TransferControlTest, PausedInTheStartWindowWaitsUntilContinuedOrStopped) {
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped" : "continued");
    ScratchFolder dir("start-window");
    download::SetSaveFolder(dir.Path().string());
    PauseOnStart callback;
    CDownloader downloader(store_->FileUrl("quick.bin"), "quick.bin", 0, &callback);
    downloader.SetCaFile(store_->CaFile());
    callback.downloader = &downloader;
    std::thread task([&] { downloader.StartOrResume(); });
    ASSERT_TRUE(callback.WaitForState(0, 300));
    EXPECT_FALSE(std::filesystem::exists(dir / "quick.bin"));
    EXPECT_EQ(ReadWholeFile(dir / "quick.bin.tmp"), "") << "nothing is written while paused";
    if (stop) {
      downloader.Stop();
    } else {
      downloader.StartOrResume();  // the continue step, as a second pool task runs it
    }
    task.join();
    if (stop) {
      EXPECT_EQ(callback.States(0), (std::vector<int>{100, 300, 500}));
      EXPECT_FALSE(std::filesystem::exists(dir / "quick.bin"));
    } else {
      EXPECT_EQ(callback.States(0), (std::vector<int>{100, 300, 400, 0}));
      EXPECT_TRUE(EqualsGeneratedFile(dir / "quick.bin", "quick.bin", 500000));
    }
  }
}

TEST_F(TransferControlTest, StopBeforeTheTaskRunsKeepsItFromStarting) {
  auto downloader = Make("quick.bin");
  downloader->Stop();  // not started: nothing to report
  downloader->StartOrResume();
  EXPECT_TRUE(callback_.Reports().empty());
  EXPECT_TRUE(std::filesystem::is_empty(dir_.Path()));
}

TEST_F(TransferControlTest, OverlappingTasksDriveOneTransfer) {
  auto downloader = Make("quick.bin");
  store_->ClearRequests();
  std::vector<std::thread> tasks;
  for (int i = 0; i < 4; ++i) {
    tasks.emplace_back([&] { downloader->StartOrResume(); });
  }
  for (auto& task : tasks) {
    task.join();
  }
  const auto states = callback_.States(0);
  EXPECT_EQ(std::count(states.begin(), states.end(), 100), 1);
  EXPECT_EQ(std::count(states.begin(), states.end(), 0), 1);
  EXPECT_EQ(std::count(states.begin(), states.end(), 600), 0);
  EXPECT_TRUE(EqualsGeneratedFile(dir_ / "quick.bin", "quick.bin", 500000));
  int transfers = 0;
  for (const auto& request : store_->Requests()) {
    transfers += request.path == "/files/quick.bin" ? 1 : 0;
  }
  EXPECT_LE(transfers, 2) << "one probe and one transfer at most";
}

}  // namespace
}  // namespace downloadtest
