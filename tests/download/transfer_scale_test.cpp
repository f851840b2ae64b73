// Many files at once, files beyond the 32-bit limits, and a run that is killed mid-transfer.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <map>
#include <set>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "demo_store.h"
#include "download/downloader.h"
#include "download/save_folder.h"
#include "exec/thread_pool.h"
#include "transfer_support.h"

namespace downloadtest {
namespace {

using nlohmann::json;

constexpr int kParallelFiles = 40;
constexpr std::uint64_t kGiB = 1ULL << 30;
constexpr std::uint64_t kBigSize = 3 * kGiB;
constexpr std::uint64_t kBeyondSize = (2 * kGiB) + (1 << 20);
constexpr const char* kBeyondName = "beyond.bin";
constexpr int kKilledFiles = 4;
constexpr std::uint64_t kKilledSize = 3000000;

std::string ParallelName(int i) { return "p" + std::to_string(i) + ".bin"; }
std::uint64_t ParallelSize(int i) { return (1 << 20) + static_cast<std::uint64_t>(i) * 7919; }
std::string KilledName(int i) { return "k" + std::to_string(i) + ".bin"; }
constexpr int kSmallFiles = 50;
constexpr std::uint64_t kSmallSize = 64 * 1024;
std::string SmallName(int i) { return "small" + std::to_string(i) + ".bin"; }

class TransferScaleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    json files = json::array();
    for (int i = 0; i < kParallelFiles; ++i) {
      files.push_back(
          {{"name", ParallelName(i)}, {"file", ParallelName(i)}, {"size", ParallelSize(i)}});
    }
    for (int i = 0; i < kKilledFiles; ++i) {
      files.push_back({{"name", KilledName(i)},
                       {"file", KilledName(i)},
                       {"size", kKilledSize},
                       {"fault", {{"throttle", 1000000}}}});
    }
    files.push_back({{"name", "big"}, {"file", "big.bin"}, {"size", kBigSize}});
    files.push_back({{"name", "beyond"}, {"file", kBeyondName}, {"size", kBeyondSize}});
    for (int i = 0; i < kSmallFiles; ++i) {
      files.push_back({{"name", SmallName(i)}, {"file", SmallName(i)}, {"size", kSmallSize}});
    }
    store_ = testsupport::DemoStore::Start(json{{"files", files}}).release();
  }
  static void TearDownTestSuite() {
    delete store_;
    store_ = nullptr;
  }

  std::unique_ptr<CDownloader> Make(const std::string& file, int index) {
    auto downloader = std::make_unique<CDownloader>(store_->FileUrl(file), file, index, &callback_);
    downloader->SetCaFile(store_->CaFile());
    return downloader;
  }

  // One downloader per file, each started as a pool task the way the list starts them; returns
  // once every file has ended (false when that did not happen in time).
  bool RunThroughPool(int files, std::string (*name)(int),
                      std::vector<std::unique_ptr<CDownloader>>& downloaders) {
    for (int i = 0; i < files; ++i) {
      downloaders.push_back(Make(name(i), i));
    }
    for (auto& downloader : downloaders) {
      ThreadPool::Instance().Commit([d = downloader.get()] { d->StartOrResume(); });
    }
    const bool ended =
        callback_.WaitFor([files](const auto& reports) { return Finished(reports, files); });
    ThreadPool::Release();
    return ended;
  }

  static bool Finished(const std::vector<Report>& reports, int files) {
    int finished = 0;
    for (const auto& report : reports) {
      finished += report.kind == Report::Kind::State && (report.code == 0 || report.code == 600);
    }
    return finished >= files;
  }

  static testsupport::DemoStore* store_;
  RecordingCallback callback_;
};

testsupport::DemoStore* TransferScaleTest::store_ = nullptr;

TEST_F(TransferScaleTest, FortyFilesThroughThePoolCompleteByteIdentically) {
  ScratchFolder dir("parallel");
  download::SetSaveFolder(dir.Path().string());
  std::vector<std::unique_ptr<CDownloader>> downloaders;
  ASSERT_TRUE(RunThroughPool(kParallelFiles, &ParallelName, downloaders));

  for (int i = 0; i < kParallelFiles; ++i) {
    EXPECT_EQ(callback_.States(i), (std::vector<int>{100, 0}))
        << i << " failure " << static_cast<int>(downloaders[i]->Failure());
    EXPECT_TRUE(EqualsGeneratedFile(dir / ParallelName(i), ParallelName(i), ParallelSize(i))) << i;
  }
}

TEST_F(TransferScaleTest, SmallFilesReuseLiveConnections) {
  ScratchFolder dir("reuse");
  download::SetSaveFolder(dir.Path().string());
  store_->ClearRequests();
  std::vector<std::unique_ptr<CDownloader>> downloaders;
  ASSERT_TRUE(RunThroughPool(kSmallFiles, &SmallName, downloaders));

  for (int i = 0; i < kSmallFiles; ++i) {
    EXPECT_EQ(callback_.States(i), (std::vector<int>{100, 0})) << i;
    EXPECT_TRUE(EqualsGeneratedFile(dir / SmallName(i), SmallName(i), kSmallSize)) << i;
  }
  // A file with nothing on disk costs one request: its answer is also what a probe would have
  // said. The store sees each connection by its client port.
  std::set<int> connections;
  std::map<std::string, int> requestsPerFile;
  for (const auto& request : store_->Requests()) {
    if (request.path.rfind("/files/small", 0) == 0) {
      connections.insert(request.remotePort);
      ++requestsPerFile[request.path];
    }
  }
  EXPECT_EQ(requestsPerFile.size(), static_cast<std::size_t>(kSmallFiles));
  for (const auto& [path, requests] : requestsPerFile) {
    EXPECT_EQ(requests, 1) << path;
  }
  EXPECT_LT(connections.size(), static_cast<std::size_t>(kSmallFiles))
      << "transfers opened a connection each instead of reusing live ones";
}

// Every offset past 2^31 on the resume path: the range asked for, the write position in the
// temporary file and the final size. Only about 1 MiB crosses the wire, so CI runs it always.
TEST_F(TransferScaleTest, FilePastTwoGibibytesResumesFromBeyondTheLimit) {
  ScratchFolder dir("beyond");
  download::SetSaveFolder(dir.Path().string());
  const std::string path = dir / kBeyondName;

  // A partial file past 2 GiB from an earlier run: only the rest is asked for. The part before
  // the offset is a hole; only what this run writes is compared.
  constexpr std::uint64_t kHave = (2 * kGiB) + 5;
  WriteWholeFile(path + ".tmp", "");
  std::filesystem::resize_file(path + ".tmp", kHave);
  store_->ClearRequests();
  auto resumed = Make(kBeyondName, 1);
  resumed->StartOrResume();
  ASSERT_EQ(callback_.States(1), (std::vector<int>{100, 0}));
  EXPECT_EQ(std::filesystem::file_size(path), kBeyondSize);
  EXPECT_TRUE(MatchesGenerated(path, kBeyondName, kHave, 65536));
  EXPECT_TRUE(MatchesGenerated(path, kBeyondName, kBeyondSize - 65536, 65536));
  const auto requests = store_->Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().Header("Range"), "bytes=2147483653-");
}

// The whole 3 GiB over TLS takes minutes, so it runs in scripts/reliability
// (TARNWICK_WHOLE_BIG_FILE=1), not in every test run.
TEST_F(TransferScaleTest, FileOfThreeGibibytesCompletesWhole) {
  if (std::getenv("TARNWICK_WHOLE_BIG_FILE") == nullptr) {
    GTEST_SKIP() << "set TARNWICK_WHOLE_BIG_FILE=1 to move 3 GiB (scripts/reliability does)";
  }
  ScratchFolder dir("big");
  download::SetSaveFolder(dir.Path().string());
  const std::string path = dir / "big.bin";
  const std::uint64_t windows[] = {0, (2 * kGiB) - 4096, (2 * kGiB) + 4096, kBigSize - 65536};

  auto whole = Make("big.bin", 0);
  whole->StartOrResume();
  ASSERT_EQ(callback_.States(0), (std::vector<int>{100, 0}));
  ASSERT_EQ(std::filesystem::file_size(path), kBigSize);
  for (const auto offset : windows) {
    EXPECT_TRUE(MatchesGenerated(path, "big.bin", offset, 65536)) << offset;
  }
}

#ifndef _WIN32
// The earlier run is a fork of this process: Windows has no fork (docs/windows.md, exceptions).
TEST_F(TransferScaleTest, KilledRunResumesFromItsTemporaryFiles) {
  ScratchFolder dir("killed");
  download::SetSaveFolder(dir.Path().string());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The earlier run: throttled transfers that are killed well before they end.
    RecordingCallback ignored;
    std::vector<std::thread> threads;
    std::vector<std::unique_ptr<CDownloader>> downloaders;
    for (int i = 0; i < kKilledFiles; ++i) {
      downloaders.push_back(std::make_unique<CDownloader>(store_->FileUrl(KilledName(i)),
                                                          KilledName(i), i, &ignored));
      downloaders.back()->SetCaFile(store_->CaFile());
    }
    for (auto& downloader : downloaders) {
      threads.emplace_back([d = downloader.get()] { d->StartOrResume(); });
    }
    for (auto& thread : threads) {
      thread.join();
    }
    ::_exit(0);
  }
  // Wait until every file has a good part on disk, then kill without any chance to clean up.
  // The transfers are throttled to about three seconds; a minute means they are not moving.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  bool partsOnDisk = true;
  for (int i = 0; i < kKilledFiles && partsOnDisk; ++i) {
    const std::string partial = dir / (KilledName(i) + ".tmp");
    std::error_code error;
    while (std::filesystem::file_size(partial, error) < 500000 || error) {
      if (std::chrono::steady_clock::now() > deadline) {
        partsOnDisk = false;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(partsOnDisk) << "the earlier run never had half a megabyte of each file on disk "
                              "within a minute";
  ASSERT_TRUE(WIFSIGNALED(status));

  store_->ClearRequests();
  std::vector<std::unique_ptr<CDownloader>> downloaders;
  std::vector<std::thread> threads;
  for (int i = 0; i < kKilledFiles; ++i) {
    ASSERT_FALSE(std::filesystem::exists(dir / KilledName(i)));
    downloaders.push_back(Make(KilledName(i), i));
  }
  for (auto& downloader : downloaders) {
    threads.emplace_back([d = downloader.get()] { d->StartOrResume(); });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  for (int i = 0; i < kKilledFiles; ++i) {
    EXPECT_EQ(callback_.States(i), (std::vector<int>{100, 0}))
        << i << " failure " << static_cast<int>(downloaders[i]->Failure());
    EXPECT_GT(downloaders[static_cast<std::size_t>(i)]->ResumeOffset(), 0) << i;
    EXPECT_TRUE(EqualsGeneratedFile(dir / KilledName(i), KilledName(i), kKilledSize)) << i;
  }
  int rangeRequests = 0;
  for (const auto& request : store_->Requests()) {
    // The probes ask for the first byte; the resumed transfers for the rest.
    rangeRequests += request.HeaderCount("Range") != 0 && request.Header("Range") != "bytes=0-0";
  }
  EXPECT_EQ(rangeRequests, kKilledFiles);
}

#endif

}  // namespace
}  // namespace downloadtest
