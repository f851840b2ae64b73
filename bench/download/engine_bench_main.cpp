// Downloads the given URLs into a folder with the client's engine, one pool task per file, the
// way the download list does, and prints "ok <files>" or "failed <n>" when all have finished.
//   engine_bench --ca FILE --out DIR URL...
#include <atomic>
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

// Counts finished files without a lock and wakes the waiting thread once, when the last one
// finishes: like the download list, which hands the end of the list over once, the driver adds no
// per-file hand-off of its own to what the engine is measured by.
class CountingCallback : public CDownloaderCallback {
 public:
  explicit CountingCallback(int files) : files_(files), allFinished_(files == 0) {}
  void OnHeaderLine(int, std::string) override {}
  void OnProgress(int, double, double, std::u16string, double) override {}
  void OnStateChanged(int, int code) override {
    if (code != 0 && code != 600) {
      return;
    }
    if (code == 600) {
      failed_.fetch_add(1);
    }
    if (finished_.fetch_add(1) + 1 == files_) {
      std::lock_guard lock(mutex_);
      allFinished_ = true;
      changed_.notify_all();
    }
  }
  int WaitForAll() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return allFinished_; });
    return failed_.load();
  }

 private:
  const int files_;
  std::atomic<int> finished_{0};
  std::atomic<int> failed_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  bool allFinished_;
};

}  // namespace

// A bench driver: an exception ends it with the runtime's message, which is what a run needs.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
  std::string ca;
  std::string out;
  std::vector<std::string> urls;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--ca" && i + 1 < argc) {
      ca = argv[++i];
    } else if (arg == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else {
      urls.push_back(arg);
    }
  }
  download::SetSaveFolder(out);
  CountingCallback callback(static_cast<int>(urls.size()));
  std::vector<std::unique_ptr<CDownloader>> downloaders;
  for (std::size_t i = 0; i < urls.size(); ++i) {
    const std::string name = urls[i].substr(urls[i].rfind('/') + 1);
    downloaders.push_back(
        std::make_unique<CDownloader>(urls[i], name, static_cast<int>(i), &callback));
    downloaders.back()->SetCaFile(ca);
  }
  for (auto& downloader : downloaders) {
    ThreadPool::Instance().Commit([d = downloader.get()] { d->StartOrResume(); });
  }
  const int failed = callback.WaitForAll();
  ThreadPool::Release();
  if (failed != 0) {
    std::printf("failed %d\n", failed);
    return 1;
  }
  std::printf("ok %zu\n", urls.size());
  return 0;
}
