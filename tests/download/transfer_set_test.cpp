// The download list's transfers as one set: pause and continue of many files at once, the end of
// the list, and the tries after transient failures, against the demo store over TLS.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>

#include "demo_store.h"
#include "download/downloader.h"
#include "download/save_folder.h"
#include "transfer_set_support.h"
#include "transfer_support.h"

namespace downloadtest {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr int kFiles = 40;
// Throttled so that nothing finishes while the test pauses and continues: about 20 s a file.
constexpr std::uint64_t kSlowSize = 4000000;
constexpr std::uint64_t kSlowThrottle = 200000;
// Quick enough to finish after 20 cycles, slow enough that every cycle meets running transfers.
constexpr std::uint64_t kCycleSize = 1000000;
constexpr std::uint64_t kCycleThrottle = 400000;
// A longer list of small files, as fast as the store serves them.
constexpr int kQuickFiles = 60;
constexpr std::uint64_t kQuickSize = 20000;

std::string SlowName(int i) { return "s" + std::to_string(i) + ".bin"; }
std::string CycleName(int i) { return "c" + std::to_string(i) + ".bin"; }
std::string QuickName(int i) { return "q" + std::to_string(i) + ".bin"; }

class TransferSetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    json files = json::array();
    for (int i = 0; i < kFiles; ++i) {
      files.push_back({{"name", SlowName(i)},
                       {"file", SlowName(i)},
                       {"size", kSlowSize},
                       {"fault", {{"throttle", kSlowThrottle}}}});
      files.push_back({{"name", CycleName(i)},
                       {"file", CycleName(i)},
                       {"size", kCycleSize},
                       {"fault", {{"throttle", kCycleThrottle}}}});
    }
    for (int i = 0; i < kQuickFiles; ++i) {
      files.push_back({{"name", QuickName(i)}, {"file", QuickName(i)}, {"size", kQuickSize}});
    }
    store_ = testsupport::DemoStore::Start(json{{"files", files}}).release();
  }
  static void TearDownTestSuite() {
    delete store_;
    store_ = nullptr;
  }

  std::unique_ptr<SetDriver> MakeList(std::string (*name)(int)) {
    download::SetSaveFolder(dir_.Path().string());
    std::vector<download::TransferFile> files;
    for (int i = 0; i < kFiles; ++i) {
      files.push_back({i, store_->FileUrl(name(i)), name(i), {}});
    }
    return std::make_unique<SetDriver>(files, store_->CaFile(),
                                       download::TransferSet::DefaultRetryDelays());
  }

  static testsupport::DemoStore* store_;
  ScratchFolder dir_{"set"};
};

testsupport::DemoStore* TransferSetTest::store_ = nullptr;

// The files that have reported progress so far.
std::set<int> Moving(const SetDriver& list) {
  std::set<int> moving;
  for (const auto& event : list.Events()) {
    if (event.kind == download::TransferEvent::Kind::Progress) moving.insert(event.index);
  }
  return moving;
}

TEST_F(TransferSetTest, ContinueResumesEveryPausedTransferAtOnce) {
  auto list = MakeList(SlowName);
  list->Set().StartAll();
  ASSERT_TRUE(list->PumpUntil([&] { return Moving(*list).size() >= 16; }, 30s))
      << "only " << Moving(*list).size() << " files started";
  const std::set<int> started = Moving(*list);
  list->Set().PauseAll();
  // Held a while: reports already under way when the pause came are in by then.
  list->PumpFor(500ms);
  const std::size_t mark = list->Events().size();

  list->Set().StartAll();
  const bool allMoved = list->PumpUntil(
      [&] {
        return std::all_of(started.begin(), started.end(),
                           [&](int index) { return list->ProgressSince(index, mark) > 0; });
      },
      2s);
  std::vector<int> still;
  for (int index : started) {
    if (list->ProgressSince(index, mark) == 0) still.push_back(index);
  }
  EXPECT_TRUE(allMoved) << still.size() << " of " << started.size()
                        << " started files received nothing within 2 s of continue";
  for (int index : started) {
    const auto states = list->States(index);
    EXPECT_NE(std::find(states.begin(), states.end(), CDownloader::StatePaused), states.end());
    EXPECT_EQ(states.back(), CDownloader::StateResumed) << "file " << index;
  }
}

TEST_F(TransferSetTest, ManyPauseContinueCyclesCompleteEveryFileOnce) {
  auto list = MakeList(CycleName);
  for (int cycle = 0; cycle < 20; ++cycle) {
    const std::size_t mark = list->Events().size();
    list->Set().StartAll();
    // Each cycle lets some bytes through before the next pause.
    ASSERT_TRUE(list->PumpUntil(
        [&] {
          for (int i = 0; i < kFiles; ++i) {
            if (list->ProgressSince(i, mark) > 0) return true;
          }
          return list->AllFinishedReports() > 0;
        },
        10s))
        << "cycle " << cycle << ": nothing moved after continue";
    list->Set().PauseAll();
  }
  list->Set().StartAll();
  ASSERT_TRUE(list->PumpUntil([&] { return list->AllFinishedReports() > 0; }, 120s))
      << list->Set().FinishedCount() << " of " << kFiles << " files finished";
  list->PumpFor(200ms);  // a second end of the list would show up here

  EXPECT_EQ(list->AllFinishedReports(), 1);
  EXPECT_FALSE(list->AnyFailed());
  for (int i = 0; i < kFiles; ++i) {
    const auto states = list->States(i);
    ASSERT_FALSE(states.empty()) << CycleName(i);
    EXPECT_EQ(std::count(states.begin(), states.end(), CDownloader::StateDone), 1) << CycleName(i);
    EXPECT_EQ(std::count(states.begin(), states.end(), CDownloader::StateFailed), 0);
    EXPECT_TRUE(EqualsGeneratedFile(dir_ / CycleName(i), CycleName(i), kCycleSize)) << CycleName(i);
  }
}

// However long the list, the set hands the pool no more tasks than files may run at once; the
// tasks take the files in turn, across a pause, and every file arrives once.
TEST_F(TransferSetTest, AListRunsOnAFewTasksThatTakeItsFilesInTurn) {
  download::SetSaveFolder(dir_.Path().string());
  std::vector<download::TransferFile> files;
  for (int i = 0; i < kQuickFiles; ++i) {
    files.push_back({i, store_->FileUrl(QuickName(i)), QuickName(i), {}});
  }
  constexpr int kTasks = 3;
  SetDriver list(files, store_->CaFile(), download::TransferSet::DefaultRetryDelays(), kTasks);
  list.Set().StartAll();
  EXPECT_LE(list.TasksHandedOut(), kTasks);
  // A finished file's downloader goes: the set holds those of the files in tasks (and of files a
  // pause held before their start), never one per file done.
  std::int32_t mostAlive = 0;
  const auto watched = [&](const std::function<bool()>& done) {
    return [&, done] {
      mostAlive = std::max(mostAlive, list.Set().LiveDownloaders());
      return done();
    };
  };
  ASSERT_TRUE(list.PumpUntil(watched([&] { return list.Set().FinishedCount() >= 10; }), 60s))
      << list.Set().FinishedCount() << " files finished";
  list.Set().PauseAll();
  list.PumpFor(200ms);
  list.Set().StartAll();
  ASSERT_TRUE(list.PumpUntil(watched([&] { return list.AllFinishedReports() > 0; }), 60s))
      << list.Set().FinishedCount() << " of " << kQuickFiles << " files finished";
  EXPECT_LE(mostAlive, 2 * kTasks);
  // The last tasks let go of their files right after their reports.
  EXPECT_TRUE(list.PumpUntil([&] { return list.Set().LiveDownloaders() == 0; }, 10s))
      << list.Set().LiveDownloaders() << " downloaders left after the list ended";
  list.PumpFor(200ms);  // a second end of the list would show up here

  EXPECT_LE(list.TasksHandedOut(), 2 * kTasks) << "more tasks than two starts hand out";
  EXPECT_EQ(list.AllFinishedReports(), 1);
  EXPECT_FALSE(list.AnyFailed());
  for (int i = 0; i < kQuickFiles; ++i) {
    const auto states = list.States(i);
    EXPECT_EQ(std::count(states.begin(), states.end(), CDownloader::StateDone), 1) << QuickName(i);
    EXPECT_TRUE(EqualsGeneratedFile(dir_ / QuickName(i), QuickName(i), kQuickSize)) << QuickName(i);
  }
}

// A pause that comes while a file's first request still waits for its answer holds that file
// too: the answer finds it paused, its row keeps saying so, and continue lets it finish whole.
// (The store holds every file request until the pause is in.)
TEST_F(TransferSetTest, APauseBeforeTheFirstAnswerHoldsTheFile) {
  download::SetSaveFolder(dir_.Path().string());
  const std::vector<download::TransferFile> files = {
      {0, store_->FileUrl(CycleName(0)), CycleName(0), {}}};
  store_->ClearRequests();
  store_->SetStall("files", true);
  const std::shared_ptr<void> lift(nullptr, [](void*) { store_->SetStall("files", false); });
  SetDriver list(files, store_->CaFile(), download::TransferSet::DefaultRetryDelays());
  list.Set().StartAll();
  ASSERT_TRUE(list.PumpUntil([&] { return !store_->Requests().empty(); }, 10s))
      << "the file was never asked for";
  list.Set().PauseAll();
  store_->SetStall("files", false);

  const auto paused = [&] {
    const auto states = list.States(0);
    return std::count(states.begin(), states.end(), CDownloader::StatePaused);
  };
  // Once for the pause, once more after the start when the answer is in and the transfer holds.
  ASSERT_TRUE(list.PumpUntil([&] { return paused() >= 2; }, 10s))
      << "the file was not held by the pause; its states: "
      << testing::PrintToString(list.States(0));
  list.PumpFor(500ms);  // bytes that got past the pause would show up here
  EXPECT_EQ(list.ProgressSince(0, 0), 0u) << "bytes arrived under a paused list";
  EXPECT_EQ(list.States(0).back(), CDownloader::StatePaused);

  list.Set().StartAll();
  ASSERT_TRUE(list.PumpUntil([&] { return list.AllFinishedReports() > 0; }, 30s))
      << "the file did not finish after continue";
  const auto states = list.States(0);
  EXPECT_NE(std::find(states.begin(), states.end(), CDownloader::StateResumed), states.end());
  EXPECT_EQ(states.back(), CDownloader::StateDone);
  EXPECT_TRUE(EqualsGeneratedFile(dir_ / CycleName(0), CycleName(0), kCycleSize));
}

// A store mistake (two entries naming one file) and a full disk behind two files: every row still
// ends, the first entry of the name downloads as if alone, and the disk is named once.
TEST_F(TransferSetTest, RepeatedNamesAndAFullDiskEndEveryRowAndNameTheDiskOnce) {
  download::SetSaveFolder(dir_.Path().string());
  std::vector<std::shared_ptr<void>> fullDisk;
  for (const char* name : {"full1.bin", "full2.bin"}) {
    fullDisk.push_back(store_->LinkToFullDevice(dir_ / (std::string(name) + ".tmp")));
  }
  const std::vector<download::TransferFile> files = {
      {0, store_->FileUrl(CycleName(0)), "one.bin", {}},
      {1, store_->FileUrl(CycleName(1)), "one.bin", {}},
      {2, store_->FileUrl(CycleName(2)), "full1.bin", {}},
      {3, store_->FileUrl(CycleName(3)), "full2.bin", {}}};
  SetDriver list(files, store_->CaFile(), download::TransferSet::DefaultRetryDelays());
  list.Set().StartAll();
  ASSERT_TRUE(list.PumpUntil([&] { return list.AllFinishedReports() > 0; }, 60s))
      << list.Set().FinishedCount() << " of " << files.size() << " files finished";
  list.PumpFor(200ms);  // a second disk box would show up here

  EXPECT_EQ(list.States(0).back(), CDownloader::StateDone);
  EXPECT_EQ(list.States(1), (std::vector<int>{CDownloader::StateFailed}));
  EXPECT_TRUE(EqualsGeneratedFile(dir_ / "one.bin", CycleName(0), kCycleSize));
  EXPECT_EQ(list.States(2).back(), CDownloader::StateFailed);
  EXPECT_EQ(list.States(3).back(), CDownloader::StateFailed);
  EXPECT_TRUE(list.AnyFailed());
  ASSERT_EQ(list.DiskProblems().size(), 1u);
  EXPECT_EQ(list.DiskProblems()[0].failure, download::TransferFailure::DiskFull);
  EXPECT_EQ(list.DiskProblems()[0].folder, dir_.Path().string());
}

}  // namespace
}  // namespace downloadtest
