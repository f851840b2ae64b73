// The store's fault switches, each hitting the transfer after a healthy size probe: the run ends
// as the engine promises (failed, or restarted and complete), no final file ever holds wrong
// bytes, and the next run of the same file completes it byte-identically.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "demo_store.h"
#include "download/downloader.h"
#include "download/save_folder.h"

namespace reliability {
namespace {

using nlohmann::json;

const std::string kFile = "text.bin";

// Printable content, so that the store's "body" switch can serve a prefix or a longer variant.
std::string TextContent() {
  std::string text;
  for (int line = 0; text.size() < 300000; ++line) {
    text += "line " + std::to_string(line) + " of the delivered file\n";
  }
  text.resize(300000);
  return text;
}

class StateLog : public CDownloaderCallback {
 public:
  void OnHeaderLine(int, std::string) override {}
  void OnProgress(int, double, double, std::u16string, double) override {}
  void OnStateChanged(int, int code) override {
    {
      std::lock_guard lock(mutex_);
      states_.push_back(code);
    }
    changed_.notify_all();
  }
  std::vector<int> States() {
    std::lock_guard lock(mutex_);
    return states_;
  }
  bool WaitFor(int code) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::minutes(2), [&] {
      return std::find(states_.begin(), states_.end(), code) != states_.end();
    });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> states_;
};

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct FaultCase {
  const char* label;
  json fault;                // applied to the one request after the probe
  std::size_t prepared = 0;  // bytes of a correct partial file from an earlier run
  int firstEnd;              // the last state of the faulted run
};

TEST(FaultRecovery, EachFaultEndsAsPromisedAndTheNextRunCompletes) {
  const std::string content = TextContent();
  auto store = testsupport::DemoStore::Start(
      json{{"files", {{{"name", "text"}, {"file", kFile}, {"content", content}}}}});
  const FaultCase cases[] = {
      {"connection reset mid-body", {{"reset_at", 100000}}, 0, CDownloader::StateFailed},
      {"Range ignored: restarted from 0", {{"ignore_range", true}}, 50000, CDownloader::StateDone},
      {"short body", {{"body", content.substr(0, 120000)}}, 0, CDownloader::StateFailed},
      {"short body on a resumed transfer",
       {{"body", content.substr(0, 120000)}},
       60000,
       CDownloader::StateFailed},
      {"stall", {{"stall_at", 50000}, {"stall_seconds", 0}}, 0, CDownloader::StateFailed},
      {"503", {{"status", 503}}, 0, CDownloader::StateFailed},
      {"500 after a resume", {{"status", 500}}, 40000, CDownloader::StateFailed},
      {"wrong length: longer than probed",
       {{"body", content + "an extra line\n"}},
       0,
       CDownloader::StateFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto folder =
        std::filesystem::temp_directory_path() / ("tarnwick-fault-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto finalPath = folder / kFile;
    const auto temporaryPath = folder / (kFile + ".tmp");
    if (c.prepared > 0) {
      std::ofstream(temporaryPath, std::ios::binary) << content.substr(0, c.prepared);
    }
    download::SetSaveFolder(folder.string());

    // Pressing pause before the transfer begins holds it right after the probe; the fault is
    // switched on for one request while it waits, so the probe saw the healthy file.
    StateLog log;
    CDownloader faulted(store->FileUrl(kFile), kFile, 0, &log);
    faulted.SetCaFile(store->CaFile());
    faulted.Pause();
    std::thread task([&] { faulted.StartOrResume(); });
    if (!log.WaitFor(CDownloader::StateStarted)) {
      faulted.Stop();
      task.join();
      FAIL() << "the transfer never started";
    }
    json fault = c.fault;
    fault["times"] = 1;
    store->SetFileFault(kFile, fault);
    faulted.StartOrResume();  // continue
    task.join();

    const auto states = log.States();
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), c.firstEnd);
    if (c.firstEnd == CDownloader::StateDone) {
      EXPECT_EQ(ReadFile(finalPath), content);
    } else {
      EXPECT_FALSE(std::filesystem::exists(finalPath)) << "a failed file never takes its name";
    }
    // The fault is used up; a later run (the program started again) completes the file.
    store->SetFileFault(kFile, json::object());
    StateLog again;
    CDownloader next(store->FileUrl(kFile), kFile, 0, &again);
    next.SetCaFile(store->CaFile());
    next.StartOrResume();
    EXPECT_EQ(again.States(),
              (std::vector<int>{CDownloader::StateStarted, CDownloader::StateDone}));
    EXPECT_EQ(ReadFile(finalPath), content);
    EXPECT_FALSE(std::filesystem::exists(temporaryPath));
    std::filesystem::remove_all(folder);
  }
}

}  // namespace
}  // namespace reliability
