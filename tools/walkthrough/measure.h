#pragma once
// What the benchmarks read from a walk: how long the process took to show the product page, and
// how late the UI thread picks up work while the walk runs (a stand-in for a 10 ms UI timer).
#include <time.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace walkthrough {

// Milliseconds since the kernel started this process (so loading the libraries counts too).
// Falls back to the time since the first call when /proc cannot tell.
double MillisecondsSinceProcessStart();

// Posts a no-op to kit::UiDispatcher every period from its own thread and records, for each one,
// how long it waited before the UI thread ran it. Like a window timer, a ticker that fell behind
// (its own thread had no processor) does not post the missed ticks in a burst: it goes on from now.
// For each wait longer than a couple of milliseconds it also notes how much of it the UI thread
// spent running other work and how much waiting for a free processor: what is left of the wait
// was spent blocked.
class UiTicker {
 public:
  explicit UiTicker(std::chrono::milliseconds period = std::chrono::milliseconds(10));
  ~UiTicker();
  UiTicker(const UiTicker&) = delete;
  UiTicker& operator=(const UiTicker&) = delete;

  void Start();  // on the UI thread: its processor-time clock is taken from the caller
  void Stop();   // idempotent; safe from any thread but the ticker's own

  // Writes, one a line, for the whole walk: "longest-ms X", "p99-ms Y", "ticks N",
  // "longest-at-ms T" (when the longest wait began, counted from Start), "longest-ui-busy-ms B"
  // (processor time the UI thread used during that wait), "longest-ui-runqueue-ms Q" (time it was
  // ready to run but had no processor, from /proc's schedstat; 0 where that is missing) and
  // "started-at-ms S" (when Start ran, counted from the process's start); then the same figures
  // prefixed "download-" for the ticks posted from `downloadFromMs` (counted from the process's
  // start; negative: no such phase, the download figures are 0), and prefixed "paid-" for the
  // ticks posted from `paidFromMs` on (the order's files fetched, its download page built and
  // shown) until "开始下载" was pressed, if it was. With `untilMs` (non-negative) both phases end
  // there: the ticks posted later (a close's teardown) are left out of them. Ticks still waiting
  // count with the time they have waited so far, so a UI thread that is stuck at the end is not
  // hidden.
  bool WriteReport(const std::string& path, double downloadFromMs = -1, double paidFromMs = -1,
                   double untilMs = -1);
  // Writes every wait longer than `thresholdMs`, one a line: "AT DELAY BUSY RUNQUEUE" (ms; AT
  // counted from Start), for finding what the late ticks have in common.
  bool WriteLateTicks(const std::string& path, double thresholdMs = 5.0);

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr double kBreakdownFromMs = 2.0;  // shorter waits are not broken down
  struct Tick {
    Clock::time_point postedAt;
    double uiCpuMsAtPost = 0;
    double uiRunQueueMsAtPost = 0;
  };
  struct Wait {
    Clock::time_point postedAt;
    double delayMs = 0;
    double uiBusyMs = 0;
    double uiRunQueueMs = 0;
  };
  struct Record {
    std::mutex mutex;
    std::map<std::uint64_t, Tick> waiting;  // posted, not yet run
    std::vector<Wait> waits;                // in the order they ended
    clockid_t uiCpuClock = CLOCK_THREAD_CPUTIME_ID;
    bool haveUiCpuClock = false;
    std::string uiSchedStatPath;
    double UiCpuMs() const;
    double UiRunQueueMs() const;
    void Note(const Tick& tick, Clock::time_point ranAt);  // with the mutex held
  };

  void Loop();
  std::vector<Wait> AllWaits();  // the ended ones and those still waiting, until now

  std::chrono::milliseconds period_;
  Clock::time_point startedAt_;
  double startedAtProcessMs_ = 0;
  std::shared_ptr<Record> record_ = std::make_shared<Record>();  // the posted no-ops share it
  std::mutex stopMutex_;
  std::condition_variable stopSignal_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace walkthrough
