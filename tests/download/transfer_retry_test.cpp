// Tries after transient failures: from the partial file, after the back-off, never for a
// permanent answer, held by a pause and cut short by the teardown. The back-off is shortened.
#include <gtest/gtest.h>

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

constexpr std::uint64_t kSize = 3000000;
const std::string kFile = "flaky.bin";
// A file many times longer than what the cutting server sends per answer.
constexpr std::uint64_t kLongSize = 20 * 1024 * 1024;
constexpr std::uint64_t kCut = 1024 * 1024;
const std::string kLongFile = "long.bin";

class TransferRetryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    store_ = testsupport::DemoStore::Start(
                 json{{"files",
                       {{{"name", "flaky"}, {"file", kFile}, {"size", kSize}},
                        {{"name", "long"}, {"file", kLongFile}, {"size", kLongSize}}}}})
                 .release();
  }
  static void TearDownTestSuite() {
    delete store_;
    store_ = nullptr;
  }
  void SetUp() override {
    store_->SetFileFault(kFile, json::object());
    store_->SetFileFault(kLongFile, json::object());
    store_->ClearRequests();
  }

  std::unique_ptr<SetDriver> MakeList(std::vector<std::chrono::milliseconds> delays,
                                      const std::string& file = kFile) {
    download::SetSaveFolder(dir_.Path().string());
    return std::make_unique<SetDriver>(
        std::vector<download::TransferFile>{{0, store_->FileUrl(file), file, {}}}, store_->CaFile(),
        std::move(delays));
  }

  static int FileRequests(const std::string& file = kFile) {
    int count = 0;
    for (const auto& request : store_->Requests()) count += request.path == "/files/" + file;
    return count;
  }

  static testsupport::DemoStore* store_;
  ScratchFolder dir_{"retry"};
};

testsupport::DemoStore* TransferRetryTest::store_ = nullptr;

TEST_F(TransferRetryTest, ResetOnceThenThreeServerErrorsStillCompletes) {
  // The first delay is long enough for the test to hold the wait with a pause.
  auto list = MakeList({2000ms, 20ms, 20ms, 20ms, 20ms});
  // A file with nothing on disk is fetched without a probe: its first request is cut after a
  // third of the body.
  store_->SetFileFault(kFile, {{"reset_at", kSize / 3}, {"times", 1}});
  list->Set().StartAll();
  ASSERT_TRUE(list->PumpUntil([&] { return !list->RetryAttempts(0).empty(); }, 20s));

  // A pause holds the wait; the next three requests meet 503; continue starts the wait anew.
  list->Set().PauseAll();
  store_->SetFileFault(kFile, {{"status", 503}, {"times", 3}});
  list->Set().StartAll();
  ASSERT_TRUE(list->PumpUntil([&] { return list->AllFinishedReports() > 0; }, 30s));

  EXPECT_FALSE(list->AnyFailed());
  EXPECT_EQ(list->States(0), (std::vector<int>{100, 300, 400, 0}));
  EXPECT_EQ(list->RetryAttempts(0), (std::vector<int>{1, 1, 2, 3, 4}));
  EXPECT_EQ(FileRequests(), 5) << "cut transfer, three 503, the rest";
  EXPECT_TRUE(EqualsGeneratedFile(dir_ / kFile, kFile, kSize));
}

// The transfer is under way before the server fails: its first answer is cut after a third.
json CutOnceThen(const json& then) {
  return {{"reset_at", kSize / 3}, {"times", 1}, {"then", then}};
}

TEST_F(TransferRetryTest, NotFoundFailsAtOnce) {
  auto list = MakeList({20ms, 20ms, 20ms, 20ms, 20ms});
  store_->SetFileFault(kFile, CutOnceThen({{"status", 404}}));
  list->Set().StartAll();
  ASSERT_TRUE(list->PumpUntil([&] { return list->AllFinishedReports() > 0; }, 20s));
  EXPECT_TRUE(list->AnyFailed());
  EXPECT_EQ(list->States(0), (std::vector<int>{100, 600}));
  EXPECT_EQ(list->RetryAttempts(0), (std::vector<int>{1})) << "only the cut is tried again";
  EXPECT_EQ(FileRequests(), 2) << "the cut transfer and one try";
}

TEST_F(TransferRetryTest, StallPastTheLowSpeedLimitIsTriedAgain) {
  auto list = MakeList({20ms, 20ms, 20ms, 20ms, 20ms});
  store_->SetFileFault(kFile, {{"stall_at", kSize / 2}, {"stall_seconds", 30}, {"times", 1}});
  list->Set().StartAll();
  ASSERT_TRUE(list->PumpUntil([&] { return list->AllFinishedReports() > 0; }, 40s));
  EXPECT_FALSE(list->AnyFailed());
  EXPECT_EQ(list->RetryAttempts(0), (std::vector<int>{1}));
  EXPECT_EQ(list->States(0), (std::vector<int>{100, 0}));
  EXPECT_TRUE(EqualsGeneratedFile(dir_ / kFile, kFile, kSize));
}

TEST_F(TransferRetryTest, TriesRunOutThenTheFileFails) {
  auto list = MakeList({20ms, 20ms, 20ms, 20ms, 20ms});
  store_->SetFileFault(kFile, CutOnceThen({{"status", 503}}));
  list->Set().StartAll();
  ASSERT_TRUE(list->PumpUntil([&] { return list->AllFinishedReports() > 0; }, 20s));
  EXPECT_TRUE(list->AnyFailed());
  EXPECT_EQ(list->RetryAttempts(0), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(list->States(0), (std::vector<int>{100, 600}));
  EXPECT_EQ(FileRequests(), 6) << "the cut transfer and five tries";
}

TEST_F(TransferRetryTest, AnswersCutShortKeepBeingResumedWhileTheFileGrows) {
  // Every answer ends after 1 MiB: twenty tries, each one a step further, more than the five
  // tries of a server that brings nothing. One connection: the server does not say it serves
  // ranges (the ranged transfer's tries are in transfer_ranges_test.cpp).
  auto list = MakeList({20ms, 20ms, 20ms, 20ms, 20ms}, kLongFile);
  store_->SetFileFault(kLongFile, {{"reset_at", kCut}, {"accept_ranges", false}});
  list->Set().StartAll();
  ASSERT_TRUE(list->PumpUntil([&] { return list->AllFinishedReports() > 0; }, 60s));
  EXPECT_FALSE(list->AnyFailed());
  EXPECT_EQ(list->States(0), (std::vector<int>{100, 0}));
  EXPECT_EQ(list->RetryAttempts(0), std::vector<int>(kLongSize / kCut - 1, 1))
      << "each wait follows a try that brought bytes";
  EXPECT_EQ(FileRequests(kLongFile), static_cast<int>(kLongSize / kCut));
  EXPECT_TRUE(EqualsGeneratedFile(dir_ / kLongFile, kLongFile, kLongSize));
}

TEST_F(TransferRetryTest, TriesThatBringNothingRunOutEvenAfterProgress) {
  struct Case {
    const char* what;
    json fault;
    std::vector<int> attempts;
    int requests;
  };
  const Case cases[] = {
      // Two answers cut short, each a step further, then the server only fails: five more tries.
      // One connection: the server does not say it serves ranges.
      {"cut twice, then 503 for ever",
       {{"reset_at", kCut}, {"accept_ranges", false}, {"times", 2}, {"then", {{"status", 503}}}},
       {1, 1, 2, 3, 4, 5},
       2 + 5},
      // The server ignores ranges and cuts every answer: each try starts again at byte 0 and gets
      // the same first MiB, which is no progress.
      {"ranges ignored and every answer cut",
       {{"reset_at", kCut}, {"ignore_range", true}},
       {1, 2, 3, 4, 5},
       1 + 5 * 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder dir("retry-case");
    download::SetSaveFolder(dir.Path().string());
    store_->ClearRequests();
    store_->SetFileFault(kLongFile, c.fault);
    SetDriver list({{0, store_->FileUrl(kLongFile), kLongFile, {}}}, store_->CaFile(),
                   {20ms, 20ms, 20ms, 20ms, 20ms});
    list.Set().StartAll();
    ASSERT_TRUE(list.PumpUntil([&] { return list.AllFinishedReports() > 0; }, 60s));
    EXPECT_TRUE(list.AnyFailed());
    EXPECT_EQ(list.States(0), (std::vector<int>{100, 600}));
    EXPECT_EQ(list.RetryAttempts(0), c.attempts);
    EXPECT_EQ(FileRequests(kLongFile), c.requests);
  }
}

TEST_F(TransferRetryTest, TeardownEndsARetryWaitAtOnce) {
  auto list = MakeList({60s, 60s, 60s, 60s, 60s});
  store_->SetFileFault(kFile, CutOnceThen({{"status", 503}}));
  list->Set().StartAll();
  ASSERT_TRUE(list->PumpUntil([&] { return !list->RetryAttempts(0).empty(); }, 20s));
  const auto before = std::chrono::steady_clock::now();
  list->Set().StopAll();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
  list->PumpFor(50ms);
  EXPECT_EQ(list->States(0), (std::vector<int>{100, 500}));
  EXPECT_EQ(list->AllFinishedReports(), 0);
}

}  // namespace
}  // namespace downloadtest
