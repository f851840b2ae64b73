// A stand-alone run of the download engine the way the client drives it: one CDownloader per file,
// each started as a task of the ThreadPool, all into one save folder. The reliability tests start
// this program, kill it with SIGKILL at random moments and start it again.
//
//   download-driver BASE_URL CA_FILE FOLDER FILE...
//
// Downloads BASE_URL/files/FILE for every FILE. Exit code 0 when every file finished complete,
// 1 when one failed (state 600 or the size probe failed), 2 on a usage error.
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "download/downloader.h"
#include "download/save_folder.h"
#include "exec/thread_pool.h"

namespace {

// Counts the files that have finished, well or badly. Reports arrive on pool workers.
class FinishCounter : public CDownloaderCallback {
 public:
  void OnHeaderLine(int, std::string) override {}
  void OnProgress(int, double, double, std::u16string, double) override {}
  void OnStateChanged(int index, int code) override {
    if (code == CDownloader::StateDone || code == CDownloader::StateFailed) {
      Finish(index, code == CDownloader::StateDone);
    }
  }

  void Finish(int index, bool complete) {
    {
      std::lock_guard lock(mutex_);
      ++finished_;
      failed_ += complete ? 0 : 1;
    }
    std::fprintf(stderr, "download-driver: file %d %s\n", index, complete ? "complete" : "failed");
    changed_.notify_all();
  }

  // Returns the number of failed files once count files have finished.
  int WaitForAll(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return finished_ >= count; });
    return failed_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int finished_ = 0;
  int failed_ = 0;
};

}  // namespace

int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape): a test driver
  if (argc < 5) {
    std::fprintf(stderr, "usage: download-driver BASE_URL CA_FILE FOLDER FILE...\n");
    return 2;
  }
  const std::string baseUrl = argv[1];
  const std::string caFile = argv[2];
  download::SetSaveFolder(argv[3]);

  FinishCounter counter;
  std::vector<std::unique_ptr<CDownloader>> downloaders;
  for (int i = 4; i < argc; ++i) {
    const int index = i - 4;
    auto downloader =
        std::make_unique<CDownloader>(baseUrl + "/files/" + argv[i], argv[i], index, &counter);
    downloader->SetCaFile(caFile);
    // The probe failed: the client shows a box and the file never finishes; here it counts as
    // a failure so that the run ends.
    downloader->SetReportBox(
        [&counter, index](download::EngineBox) { counter.Finish(index, false); });
    downloaders.push_back(std::move(downloader));
  }
  for (auto& downloader : downloaders) {
    ThreadPool::Instance().Commit([d = downloader.get()] { d->StartOrResume(); });
  }
  const int failed = counter.WaitForAll(static_cast<int>(downloaders.size()));
  // The client's teardown order: the pool first (its tasks have ended), then the downloaders.
  ThreadPool::Release();
  downloaders.clear();
  return failed == 0 ? 0 : 1;
}
