#pragma once
// The download list's transfers: one CDownloader per file, started, paused, continued and stopped
// together, with the count of finished files, whether any failed, and the relay that carries
// every report to the thread that shows the rows. It is the callback of its downloaders.
//
// Threads. "UI thread" below means the one thread that owns the list (the window's thread in the
// program, the test's thread in the tests); the set never blocks it on a transfer, except StopAll.
// - Replace, StartAll, PauseAll, StopAll, Drain (and so the destructor): UI thread only, the thread
//   that created the set; debug and sanitizer builds abort when another thread calls one.
// - FileCount, FinishedCount, Size, Started: any thread.
// - The CDownloaderCallback methods: transfer threads (pool workers), and the UI thread inside
//   PauseAll/StartAll; they take no lock the UI thread may hold while calling a downloader, and
//   they never wait: reports (message boxes too) only queue in the relay.
// - Options::runTask is called on the UI thread; the task it is given runs on a worker. A task
//   starts files one after another, taking the next one that waits, so that starting a list of
//   a hundred thousand files hands out a few dozen tasks, not one per file.
// - Options::requestDrain is called on any thread and must not block (post a message).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "download/downloader.h"
#include "download/downloader_callback.h"
#include "download/progress_relay.h"
#include "download/progress_text.h"
#include "download/rate_limit.h"
#include "download/transfer_failure.h"
#include "platform/owner_thread.h"

namespace download {

// A failure only the user can fix (a full disk, a folder that cannot be written), with the folder
// it concerns (locale's code set).
struct DiskProblem {
  TransferFailure failure = TransferFailure::None;
  std::string folder;
};

struct TransferFile {
  std::int32_t index = 0;
  std::string url;       // UTF-8
  std::string fileName;  // a plain name in the locale's code set
  std::string sha256;    // the store's digest of the file, 64 lowercase hex digits; empty: none
};

class TransferSet final : public CDownloaderCallback {
  struct Entry;

 public:
  // Runs task on a worker; false when it cannot (the pool is going away).
  using TaskRunner = std::function<bool(std::function<void()> task)>;

  struct Options {
    std::string caFile;  // empty: the system's trust store
    std::vector<std::chrono::milliseconds> retryDelays = DefaultRetryDelays();
    TaskRunner runTask;
    // How many files transfer at once: the tasks handed to runTask at most at a time, each
    // holding a worker while it transfers one file after another. The pool's largest size.
    int tasks = 32;
    std::function<void()> requestDrain;  // may be empty: the periodic drain picks reports up
  };

  struct Drained {
    std::vector<TransferEvent> events;  // to apply to the rows, in order
    // True in exactly one drain: the one after the last file finished (done or failed). Every
    // report of the files came out in this drain or an earlier one.
    bool allFinished = false;
    bool anyFailed = false;  // with allFinished: some file ended failed
    bool allFailed = false;  // with allFinished: every file of the list ended failed
    // With allFinished: some failure is one a new run may well not meet (the network, the
    // disk, a file in the way, another copy): only then is reopening worth suggesting.
    bool newRunMayHelp = false;
    // The first disk problem of the set's life, handed out once: one box per run names it.
    std::optional<DiskProblem> diskProblem;
  };

  // 1, 2, 4, 8 and 16 s: five tries within about half a minute of a network break.
  static std::vector<std::chrono::milliseconds> DefaultRetryDelays();

  explicit TransferSet(Options options);
  // StopAll.
  ~TransferSet() override;
  TransferSet(const TransferSet&) = delete;
  TransferSet& operator=(const TransferSet&) = delete;

  // A list made ready for Replace on any thread, so that for a list of many thousand files the
  // UI thread only takes it over.
  class PreparedList {
   private:
    friend class TransferSet;
    std::map<std::int32_t, std::unique_ptr<Entry>> entries_;
  };
  // Any thread.
  static PreparedList Prepare(std::vector<TransferFile> files);

  // UI thread. A new list replaces one whose transfers never started; once started, the list is
  // kept (files being written are never dropped) and false is returned. An entry whose file name
  // an earlier entry already has ends failed when started and touches nothing. Each file's
  // downloader is made when the file first starts.
  bool Replace(const std::vector<TransferFile>& files);
  bool Replace(PreparedList list);
  // UI thread, never blocks on a transfer, and its work does not grow with the list: continues
  // every running transfer directly (paused ones receive again at once, a paused retry wait
  // starts anew) and hands out tasks up to Options::tasks; the tasks start, in order, the files
  // that are neither running nor finished. An empty list stays unstarted.
  void StartAll();
  // UI thread, never blocks on a transfer; its work does not grow with the list. Pauses every
  // running transfer; a task that finishes a file or gets a worker while the list is paused
  // starts no other file and ends (StartAll hands out tasks anew).
  void PauseAll();
  // UI thread. The teardown: every running transfer reports 500 and nothing after it, every
  // retry wait ends at once, nothing queued starts; returns when every task of the set has
  // returned (the workers must still be running). Later calls do nothing.
  void StopAll();
  // UI thread. The reports due now (see ProgressRelay) and the end of the list.
  Drained Drain(ProgressRelay::Clock::time_point now = ProgressRelay::Clock::now());

  // Any thread. Caps the total speed of the list's transfers (bytes per second, 0: no cap), from
  // now on and for the running transfers too; kept across pause, continue and a new list.
  void SetSpeedLimit(std::int64_t bytesPerSecond) { rateLimit_.SetBytesPerSecond(bytesPerSecond); }
  std::int64_t SpeedLimit() const { return rateLimit_.BytesPerSecond(); }

  // The downloaders the set holds now: made for a file that started and not yet released by
  // its end (bounded by the tasks and the files a pause held before their start).
  std::int32_t LiveDownloaders() const { return liveDownloaders_.load(); }
  std::int32_t FileCount() const { return finished_.Files(); }
  std::int32_t FinishedCount() const { return finished_.Finished(); }
  std::size_t Size() const { return size_.load(); }
  bool Started() const { return started_.load(); }

  void OnHeaderLine(int index, std::string line) override;
  void OnStateChanged(int index, int code) override;
  void OnProgress(int index, double announced, double received, std::u16string remainingText,
                  double speed) override;
  void OnRetryWaiting(int index, int attempt, int attempts) override;

 private:
  struct Entry {
    TransferFile file;
    bool repeatedName = false;  // an earlier entry has the file's name: it never downloads
    // Made by the file's first task and released when its file has finished, so that a list
    // of a hundred thousand files holds the downloaders of its running files only. Shared: the
    // UI thread's pause and continue keep the one they act on alive after the lock (guarded by
    // mutex_).
    std::shared_ptr<CDownloader> downloader;
    bool active = false;    // a task is inside the downloader (guarded by mutex_)
    bool finished = false;  // done or failed, its downloader released (guarded by mutex_)
  };

  std::shared_ptr<CDownloader> MakeDownloader(const Entry& entry);
  // A task: starts waiting files one after another until none waits or the list is paused.
  void RunTask();
  // With mutex_ held: the next file a task should start (marked active, its downloader made),
  // or null when none waits or the list is paused or stopping.
  Entry* TakeNextFile();
  // With mutex_ held: whether a task may start the entry's file, and marking it taken.
  static bool Startable(const Entry& entry);
  Entry* Take(Entry& entry);
  void RequestDrain();
  // Transfer threads: keeps the first disk problem for the next drain.
  void NoteDiskProblem(const CDownloader& downloader);

  // The UI thread: the thread that created the set.
  platform::OwnerThread owner_;
  Options options_;
  // Shared by the downloaders; declared before them, so it outlives them.
  RateLimit rateLimit_;
  // The map's shape changes only in Replace, while no task exists; transfer threads only look up.
  std::map<std::int32_t, std::unique_ptr<Entry>> entries_;
  std::atomic<std::size_t> size_{0};
  FinishedCounter finished_;
  std::atomic<bool> anyFailed_{false};
  std::atomic<std::int32_t> failedCount_{0};
  std::atomic<bool> newRunMayHelp_{false};
  std::atomic<bool> allFinished_{false};
  bool allFinishedReported_ = false;  // UI thread
  std::atomic<bool> started_{false};
  ProgressRelay relay_;

  std::mutex diskMutex_;
  std::optional<DiskProblem> pendingDiskProblem_;  // guarded by diskMutex_
  bool diskProblemNoted_ = false;                  // guarded by diskMutex_; never reset

  // Guards the per-file task flags, the files in tasks, where the tasks look for the next file,
  // the paused/stopping state and the count of live tasks.
  std::mutex mutex_;
  std::condition_variable tasksDone_;
  int tasksAlive_ = 0;
  std::vector<Entry*> inTasks_;  // the entries a task is inside: at most Options::tasks
  // The tasks look for a file to start from this index on (wide enough to lie past every index):
  // the list is walked once in its life, not again from its start after every continue.
  std::int64_t nextIndex_ = 0;
  // Files a task gave back unfinished (a pause before their transfer began): started again
  // first, lowest index first.
  std::set<std::int32_t> givenBack_;
  std::atomic<std::int32_t> liveDownloaders_{0};
  bool paused_ = false;
  bool stopping_ = false;
};

}  // namespace download
