// The list's speed limit against the demo store: set before the start, changed while files run
// and while they are paused, lifted; pause, continue and the teardown stay instant while the
// transfers wait for the cap.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "demo_store.h"
#include "download/downloader.h"
#include "download/save_folder.h"
#include "transfer_set_support.h"
#include "transfer_support.h"

namespace downloadtest {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr int kFiles = 4;
constexpr std::uint64_t kSize = 4 * 1024 * 1024;
// At this cap the four files take over a minute: none can finish while the test pauses and
// continues them.
constexpr std::int64_t kSlowCap = 256 * 1024;

std::string Name(int i) { return "capped" + std::to_string(i) + ".bin"; }

class TransferSpeedLimitTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    json files = json::array();
    for (int i = 0; i < kFiles; ++i) {
      files.push_back({{"name", Name(i)}, {"file", Name(i)}, {"size", kSize}});
    }
    store_ = testsupport::DemoStore::Start(json{{"files", files}}).release();
  }
  static void TearDownTestSuite() {
    delete store_;
    store_ = nullptr;
  }

  std::unique_ptr<SetDriver> MakeList(std::int64_t cap) {
    download::SetSaveFolder(dir_.Path().string());
    std::vector<download::TransferFile> files;
    for (int i = 0; i < kFiles; ++i) files.push_back({i, store_->FileUrl(Name(i)), Name(i), {}});
    auto list = std::make_unique<SetDriver>(files, store_->CaFile(),
                                            download::TransferSet::DefaultRetryDelays());
    list->Set().SetSpeedLimit(cap);
    return list;
  }

  // Every file has reported progress at or after event number mark.
  static bool AllMovingSince(const SetDriver& list, std::size_t mark) {
    for (int i = 0; i < kFiles; ++i) {
      if (list.ProgressSince(i, mark) == 0) return false;
    }
    return true;
  }

  static testsupport::DemoStore* store_;
  ScratchFolder dir_{"speed-limit"};
};

testsupport::DemoStore* TransferSpeedLimitTest::store_ = nullptr;

TEST_F(TransferSpeedLimitTest, TheCapChangesWhileFilesRunAndSurvivesPauseAndContinue) {
  auto list = MakeList(kSlowCap);
  list->Set().StartAll();
  ASSERT_TRUE(list->PumpUntil([&] { return AllMovingSince(*list, 0); }, 30s));
  EXPECT_EQ(list->Set().FinishedCount(), 0) << "a file finished despite the cap";

  // A pause holds the transfers that wait for the cap as well: nothing more arrives.
  list->Set().PauseAll();
  list->PumpFor(300ms);
  const std::size_t paused = list->Events().size();
  list->PumpFor(500ms);
  for (int i = 0; i < kFiles; ++i) EXPECT_EQ(list->ProgressSince(i, paused), 0u) << Name(i);

  // A new cap while paused, then continue: every file moves again at once, under the cap.
  list->Set().SetSpeedLimit(2 * kSlowCap);
  const std::size_t continued = list->Events().size();
  list->Set().StartAll();
  ASSERT_TRUE(list->PumpUntil([&] { return AllMovingSince(*list, continued); }, 5s))
      << "a file received nothing after continue";
  EXPECT_EQ(list->Set().SpeedLimit(), 2 * kSlowCap) << "pause and continue keep the cap";
  EXPECT_EQ(list->Set().FinishedCount(), 0);

  // Lifted while the files run: they finish long before the cap would have let them.
  list->Set().SetSpeedLimit(0);
  ASSERT_TRUE(list->PumpUntil([&] { return list->AllFinishedReports() > 0; }, 60s))
      << list->Set().FinishedCount() << " of " << kFiles << " files finished";
  EXPECT_FALSE(list->AnyFailed());
  for (int i = 0; i < kFiles; ++i) {
    EXPECT_EQ(list->States(i).back(), CDownloader::StateDone) << Name(i);
    EXPECT_TRUE(EqualsGeneratedFile(dir_ / Name(i), Name(i), kSize)) << Name(i);
  }
}

TEST_F(TransferSpeedLimitTest, TheTeardownEndsTransfersThatWaitForTheCapAtOnce) {
  // So low that every read makes its transfer wait for seconds.
  auto list = MakeList(16 * 1024);
  list->Set().StartAll();
  ASSERT_TRUE(list->PumpUntil([&] { return AllMovingSince(*list, 0); }, 30s))
      << "a capped file never reported progress";
  const auto before = std::chrono::steady_clock::now();
  list->Set().StopAll();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
  list->PumpFor(50ms);
  for (int i = 0; i < kFiles; ++i) EXPECT_EQ(list->States(i).back(), CDownloader::StateStopped);
  EXPECT_EQ(list->AllFinishedReports(), 0);
}

}  // namespace
}  // namespace downloadtest
