// What a transfer leaves on disk when more than the network goes wrong: a power cut right after the
// files arrived (their data are synced before they take their final names), a second copy of the
// program writing into the same folder (one writer per partial file), and a file the store named
// over TLS that a redirect would fetch over plain http.
#include <gtest/gtest.h>

#include <algorithm>

#ifndef _WIN32
#include <httplib.h>
#endif

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "demo_store.h"
#include "download/downloader.h"
#include "download/local_files.h"
#include "download/save_folder.h"
#include "platform/file_calls.h"
#include "transfer_set_support.h"
#include "transfer_support.h"

namespace downloadtest {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using platform::FileCall;

constexpr std::uint64_t kSize = 400000;
constexpr std::uint64_t kLargeSize = 28 << 20;
constexpr int kSharedFiles = 6;
constexpr std::uint64_t kSharedSize = 1500000;
constexpr std::uint64_t kSharedThrottle = 1000000;

std::string SharedName(int i) { return "shared" + std::to_string(i) + ".bin"; }

class TransferDurabilityTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    json files = json::array({{{"name", "plain"}, {"file", "plain.bin"}, {"size", kSize}},
                              // One connection: a server that does not say it serves ranges.
                              {{"name", "large"},
                               {"file", "large.bin"},
                               {"size", kLargeSize},
                               {"fault", {{"accept_ranges", false}}}},
                              {{"name", "to http"}, {"file", "downgrade.bin"}, {"size", kSize}}});
    for (int i = 0; i < kSharedFiles; ++i) {
      files.push_back({{"name", SharedName(i)},
                       {"file", SharedName(i)},
                       {"size", kSharedSize},
                       {"fault", {{"throttle", kSharedThrottle}}}});
    }
    store_ = testsupport::DemoStore::Start(json{{"files", files}}).release();
  }
  static void TearDownTestSuite() {
    delete store_;
    store_ = nullptr;
  }
  void TearDown() override { platform::ObserveFileCalls({}); }

  // Runs one file's task on this thread and returns the downloader (its reports in callback_).
  std::unique_ptr<CDownloader> Fetch(const std::string& url, const std::string& name) {
    auto downloader = std::make_unique<CDownloader>(url, name, 0, &callback_);
    downloader->SetCaFile(store_->CaFile());
    downloader->StartOrResume();
    return downloader;
  }

  static testsupport::DemoStore* store_;
  RecordingCallback callback_;
};

testsupport::DemoStore* TransferDurabilityTest::store_ = nullptr;

struct Recorded {
  FileCall call;
  std::string path;
};

// Every way a file takes its final name: straight from its first request, from a complete partial
// file a killed run left, and after a resume. Each time the data reach the disk first and (on
// Linux) the folder after, so a power cut after the success box finds every file whole.
TEST_F(TransferDurabilityTest, AFileTakesItsNameOnlyAfterItsDataAreOnTheDisk) {
  ScratchFolder dir("durable");
  download::SetSaveFolder(dir.Path().string());
  std::mutex mutex;
  std::vector<Recorded> calls;
  platform::ObserveFileCalls([&](FileCall call, const std::string& path) {
    std::lock_guard lock(mutex);
    calls.push_back({call, path});
  });
  const std::string finalPath = dir / "plain.bin";
  const auto setUps = {
      +[](const ScratchFolder&, const std::string&) {},       // nothing on disk
      +[](const ScratchFolder& folder, const std::string&) {  // a killed run's whole partial file
        WriteWholeFile(folder / "plain.bin.tmp",
                       testsupport::GeneratedFileBytes("plain.bin", 0, kSize));
      },
      +[](const ScratchFolder& folder, const std::string&) {  // half of it
        WriteWholeFile(folder / "plain.bin.tmp",
                       testsupport::GeneratedFileBytes("plain.bin", 0, kSize / 2));
      },
  };
  int round = 0;
  for (const auto& setUp : setUps) {
    std::filesystem::remove(finalPath);
    setUp(dir, finalPath);
    {
      std::lock_guard lock(mutex);
      calls.clear();
    }
    callback_.Clear();
    Fetch(store_->FileUrl("plain.bin"), "plain.bin");
    ASSERT_EQ(callback_.States(0).back(), CDownloader::StateDone) << "round " << round;
    EXPECT_TRUE(EqualsGeneratedFile(finalPath, "plain.bin", kSize)) << "round " << round;

    std::lock_guard lock(mutex);
    std::size_t rename = calls.size();
    for (std::size_t i = 0; i < calls.size(); ++i) {
      // Compared as paths: the engine joins with '/', Windows' own paths use '\\'.
      if (calls[i].call == FileCall::Rename &&
          std::filesystem::path(calls[i].path) == std::filesystem::path(finalPath)) {
        rename = i;
      }
    }
    ASSERT_LT(rename, calls.size()) << "round " << round << ": the final name was never given";
    ASSERT_GT(rename, 0U) << "round " << round << ": renamed before any sync";
    EXPECT_EQ(calls[rename - 1].call, FileCall::SyncData)
        << "round " << round << ": the data are synced right before the rename";
#ifndef _WIN32
    ASSERT_EQ(calls.size(), rename + 2) << "round " << round;
    EXPECT_EQ(calls[rename + 1].call, FileCall::SyncFolder) << "round " << round;
    EXPECT_EQ(calls[rename + 1].path, dir.Path().string()) << "round " << round;
#endif
    ++round;
  }
}

// A large file's data are handed to the disk while its body still arrives, a few MiB at a time,
// so that the sync before its name waits for the tail only; the order of the promise stays.
TEST_F(TransferDurabilityTest, ALargeFileIsWrittenBackWhileItArrives) {
  ScratchFolder dir("writeback folder");  // ASCII: read in the ANSI code page on Windows
  download::SetSaveFolder(dir.Path().string());
  std::mutex mutex;
  std::vector<FileCall> calls;
  const std::filesystem::path finalPath = dir / "large.bin";
  platform::ObserveFileCalls([&](FileCall call, const std::string& path) {
    std::lock_guard lock(mutex);
    // The final name alone: the version record beside the partial file is replaced by a rename
    // of its own.
    if (call == FileCall::Rename && std::filesystem::path(path) != finalPath) return;
    calls.push_back(call);
  });
  Fetch(store_->FileUrl("large.bin"), "large.bin");
  platform::ObserveFileCalls({});
  ASSERT_EQ(callback_.States(0).back(), CDownloader::StateDone);
  EXPECT_TRUE(EqualsGeneratedFile(finalPath, "large.bin", kLargeSize));
  const auto sync = std::find(calls.begin(), calls.end(), FileCall::SyncData);
  ASSERT_NE(sync, calls.end());
  const auto rename = std::find(calls.begin(), calls.end(), FileCall::Rename);
  EXPECT_LT(sync, rename) << "the name before the data";
#ifdef _WIN32
  EXPECT_EQ(std::count(calls.begin(), calls.end(), FileCall::WriteBack), 0);
#else
  // 28 MiB in chunks of 8 MiB: three are asked out before the end, none after the sync.
  EXPECT_EQ(std::count(calls.begin(), sync, FileCall::WriteBack), 3);
  EXPECT_EQ(std::count(sync, calls.end(), FileCall::WriteBack), 0);
#endif
}

// Two copies of the program on one folder (a double double-click): each partial file has one
// writer; the other copy leaves it alone and says so, and every file ends whole.
TEST_F(TransferDurabilityTest, TwoCopiesOnOneFolderNeverWriteOnePartialFileTogether) {
  ScratchFolder dir("two-copies");
  download::SetSaveFolder(dir.Path().string());
  std::vector<download::TransferFile> files;
  for (int i = 0; i < kSharedFiles; ++i) {
    files.push_back({i, store_->FileUrl(SharedName(i)), SharedName(i), {}});
  }
  SetDriver first(files, store_->CaFile(), download::TransferSet::DefaultRetryDelays());
  SetDriver second(files, store_->CaFile(), download::TransferSet::DefaultRetryDelays());
  first.Set().StartAll();
  second.Set().StartAll();
  const auto deadline = std::chrono::steady_clock::now() + 90s;
  while (first.AllFinishedReports() == 0 || second.AllFinishedReports() == 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline)
        << first.Set().FinishedCount() << " and " << second.Set().FinishedCount() << " of "
        << kSharedFiles << " files finished";
    first.PumpUntil([&] { return first.AllFinishedReports() > 0; }, 50ms);
    second.PumpUntil([&] { return second.AllFinishedReports() > 0; }, 50ms);
    for (int i = 0; i < kSharedFiles; ++i) {
      const auto partial = download::RegularFileSize(dir / (SharedName(i) + ".tmp"));
      ASSERT_LE(partial.value_or(0), static_cast<std::int64_t>(kSharedSize)) << SharedName(i);
    }
  }
  int inUse = 0;
  for (int i = 0; i < kSharedFiles; ++i) {
    EXPECT_TRUE(EqualsGeneratedFile(dir / SharedName(i), SharedName(i), kSharedSize))
        << SharedName(i);
    for (const SetDriver* copy : {&first, &second}) {
      for (const auto& event : copy->Events()) {
        if (event.index == i && event.kind == download::TransferEvent::Kind::State &&
            event.code == CDownloader::StateFailed) {
          EXPECT_EQ(event.failure, download::TransferFailure::InUse) << SharedName(i);
          ++inUse;
        }
      }
    }
    EXPECT_FALSE(std::filesystem::exists(dir / (SharedName(i) + ".tmp"))) << SharedName(i);
  }
  // Both copies started every file at once: most of them met the other copy's partial file.
  EXPECT_GT(inUse, 0);
  EXPECT_TRUE(first.DiskProblems().empty() && second.DiskProblems().empty())
      << "a busy partial file is not a folder problem";
}

// A store's https address that redirects to plain http is refused; http to https is followed.
TEST_F(TransferDurabilityTest, ARedirectFromHttpsToPlainHttpIsRefused) {
#ifdef _WIN32
  GTEST_SKIP() << "the plain http server of this test is Linux's; the option is the same";
#else
  // A plain http server on the path, serving other bytes under any name, and an http address
  // that moves on to the store's https one.
  httplib::Server plain;
  const std::string upgradeTarget = store_->FileUrl("plain.bin");
  plain.Get("/up", [&](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(upgradeTarget, 302);
  });
  plain.Get(".*", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(kSize, 'X'), "application/octet-stream");
  });
  const int port = plain.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { plain.listen_after_bind(); });
  // bind_to_any_port already listens: a connection waits in the backlog until the loop accepts it.
  ScratchFolder dir("downgrade");
  download::SetSaveFolder(dir.Path().string());

  store_->SetFileFault("downgrade.bin",
                       {{"redirect", "http://127.0.0.1:" + std::to_string(port) + "/files/x"}});
  Fetch(store_->FileUrl("downgrade.bin"), "downgrade.bin");
  EXPECT_EQ(callback_.States(0).back(), CDownloader::StateFailed);
  EXPECT_FALSE(std::filesystem::exists(dir / "downgrade.bin"));

  callback_.Clear();
  Fetch("http://127.0.0.1:" + std::to_string(port) + "/up", "upgrade.bin");
  EXPECT_EQ(callback_.States(0).back(), CDownloader::StateDone) << "http to https is followed";
  EXPECT_TRUE(EqualsGeneratedFile(dir / "upgrade.bin", "plain.bin", kSize));
  plain.stop();
  serving.join();
#endif
}

}  // namespace
}  // namespace downloadtest
