/*
 * Measures how late the UI thread runs posted work and turns the delays into a text report. The
 * ticker's thread enters each tick in a shared record and posts a no-op; when the UI thread runs
 * it, the tick moves from the waiting map to the finished waits. The record's mutex guards both
 * lists, while a second mutex guards only the stop flag. Start must come before the reports, since
 * they place ticks by the start times it stores.
 */
#include "tools/walkthrough/measure.h"

#include <pthread.h>
#ifdef __linux__
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "kit/kit.h"

namespace walkthrough {
namespace {

// Start time of this process in seconds on the boot-time clock, from field 22 of /proc/self/stat
// (clock ticks since boot); negative when it cannot be read. Elsewhere (Windows) the time since
// the first call stands in.
#ifdef __linux__
double ProcessStartBootSeconds() {
  std::ifstream in("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Searching from the end also copes with a ")" inside the name itself.
  const std::size_t commEnd = stat.rfind(')');  // the command name may hold spaces
  if (commEnd == std::string::npos) return -1;
  // Skipping the ")" and the space after it makes the first value read field 3, which is where the
  // loop starts counting.
  std::istringstream fields(stat.substr(commEnd + 2));
  std::string field;
  for (int number = 3; number <= 22 && fields >> field; ++number) {
    // At 100 ticks a second, a field of 250000 gives 2500 seconds after boot.
    if (number == 22) return std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  return -1;
}
#endif

double ClockMs(clockid_t clock) {
  timespec now{};
  if (clock_gettime(clock, &now) != 0) return 0;
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

template <typename Duration>
double Ms(Duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

}  // namespace

double MillisecondsSinceProcessStart() {
  static const auto firstCall = std::chrono::steady_clock::now();
#ifdef __linux__
  static const double startBoot = ProcessStartBootSeconds();
  if (startBoot >= 0) {
    // Both values count from boot, so their difference is the age of the process: 2501.2 s now and
    // a start at 2500 s give 1200 ms.
    const double ms = ClockMs(CLOCK_BOOTTIME) - startBoot * 1000.0;
    if (ms >= 0 && ms < 3600.0 * 1000.0) return ms;  // a clock in another namespace: not trusted
  }
#endif
  return Ms(std::chrono::steady_clock::now() - firstCall);
}

// Reads the UI thread's clock from whichever thread calls; 0 until Start has obtained that clock.
double UiTicker::Record::UiCpuMs() const { return haveUiCpuClock ? ClockMs(uiCpuClock) : 0; }

double UiTicker::Record::UiRunQueueMs() const {
  if (uiSchedStatPath.empty()) return 0;
  std::ifstream in(
      uiSchedStatPath);  // "<ns on a processor> <ns waiting in the run queue> <slices>"
  double onCpuNs = 0;
  double waitingNs = 0;
  return in >> onCpuNs >> waitingNs ? waitingNs / 1e6 : 0;
}

// The two counters only ever grow, so their rise since posting belongs to this wait. If a 12 ms
// wait saw 9 ms more processor time and 2 ms more queueing, about 1 ms was spent blocked.
void UiTicker::Record::Note(const Tick& tick, Clock::time_point ranAt) {
  Wait wait{tick.postedAt, Ms(ranAt - tick.postedAt)};
  if (wait.delayMs > kBreakdownFromMs) {
    wait.uiBusyMs = UiCpuMs() - tick.uiCpuMsAtPost;
    wait.uiRunQueueMs = UiRunQueueMs() - tick.uiRunQueueMsAtPost;
  }
  waits.push_back(wait);
}

UiTicker::UiTicker(std::chrono::milliseconds period) : period_(period) {}

UiTicker::~UiTicker() { Stop(); }

void UiTicker::Start() {
  if (thread_.joinable()) return;
  {
    std::lock_guard lock(record_->mutex);
    // Both this clock and the schedstat path below name the calling thread, so Start run elsewhere
    // would measure the wrong one.
    record_->haveUiCpuClock = pthread_getcpuclockid(pthread_self(), &record_->uiCpuClock) == 0;
#ifdef __linux__
    record_->uiSchedStatPath =
        "/proc/self/task/" + std::to_string(syscall(SYS_gettid)) + "/schedstat";
#endif
  }
  // The same moment is taken on two clocks, which lets WriteReport convert a tick's steady-clock
  // time into time since the process started.
  startedAt_ = Clock::now();
  startedAtProcessMs_ = MillisecondsSinceProcessStart();
  thread_ = std::thread([this] { Loop(); });
}

void UiTicker::Stop() {
  {
    // Set under the mutex so that Loop cannot check the flag, miss the notification and then sleep
    // out its period.
    std::lock_guard lock(stopMutex_);
    stopping_ = true;
  }
  stopSignal_.notify_all();
  // A thread that joined itself would never return; before Start, or after an earlier Stop, there
  // is nothing to join.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void UiTicker::Loop() {
  std::uint64_t sequence = 0;
  auto next = Clock::now();
  std::unique_lock lock(stopMutex_);
  while (!stopping_) {
    lock.unlock();
    const std::uint64_t id = sequence++;
    {
      // The tick is entered before posting, because the UI thread may run the no-op before Post
      // returns and would then find no entry to finish.
      std::lock_guard recordLock(record_->mutex);
      record_->waiting.emplace(id, Tick{Clock::now(), record_->UiCpuMs(), record_->UiRunQueueMs()});
    }
    // The no-op holds the record, not the ticker, so one still queued when the ticker is destroyed
    // has valid data to use.
    const bool taken = kit::UiDispatcher::Instance().Post([record = record_, id] {
      // Taken before locking, so waiting for the mutex does not count as delay.
      const auto ranAt = Clock::now();
      std::lock_guard recordLock(record->mutex);
      auto it = record->waiting.find(id);
      // AllWaits may already have counted this tick and removed it.
      if (it == record->waiting.end()) return;
      record->Note(it->second, ranAt);
      record->waiting.erase(it);
    });
    if (!taken) {  // the dispatcher is shut down: nothing waits on it any more
      std::lock_guard recordLock(record_->mutex);
      record_->waiting.erase(id);
    }
    // Stepping from the due time keeps small delays from adding up: due at 100, the next is 110.
    // If it is already 137, the next tick is due at once and the one after at 147.
    next += period_;
    // A timer that could not fire on time fires once and goes on from now.
    if (const auto now = Clock::now(); next < now) next = now;
    lock.lock();
    stopSignal_.wait_until(lock, next, [this] { return stopping_; });
  }
}

std::vector<UiTicker::Wait> UiTicker::AllWaits() {
  std::lock_guard lock(record_->mutex);
  const auto now = Clock::now();
  // Ticks still waiting are closed with their delay so far and then cleared, so a second report
  // does not count them twice.
  for (const auto& [id, tick] : record_->waiting) record_->Note(tick, now);
  record_->waiting.clear();
  return record_->waits;
}

namespace {

struct Figures {
  double longestMs = 0;
  double p99Ms = 0;
  std::size_t ticks = 0;
  double longestAtMs = 0;  // counted from the ticker's start
  double longestBusyMs = 0;
  double longestRunQueueMs = 0;
};

// A template because Wait is private to UiTicker and cannot be named here, though it can be
// deduced.
template <typename WaitT, typename TimePoint>
Figures FiguresOf(const std::vector<WaitT>& waits, TimePoint startedAt) {
  Figures figures;
  std::vector<double> delays;
  const WaitT* longest = nullptr;
  for (const WaitT& wait : waits) {
    delays.push_back(wait.delayMs);
    if (longest == nullptr || wait.delayMs > longest->delayMs) longest = &wait;
  }
  if (longest == nullptr) return figures;
  std::sort(delays.begin(), delays.end());
  // Nearest rank: the smallest delay that at least 99 % of the ticks did not exceed.
  const auto rank = static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(delays.size())));
  // With 250 delays the rank is 248 (247.5 rounded up), which is index 247 of the sorted list.
  figures.p99Ms = delays[std::max<std::size_t>(rank, 1) - 1];
  figures.ticks = delays.size();
  figures.longestMs = longest->delayMs;
  figures.longestAtMs = Ms(longest->postedAt - startedAt);
  figures.longestBusyMs = longest->uiBusyMs;
  figures.longestRunQueueMs = longest->uiRunQueueMs;
  return figures;
}

void WriteFigures(std::ostream& out, const std::string& prefix, const Figures& figures) {
  out << prefix << "longest-ms " << figures.longestMs << "\n"
      << prefix << "p99-ms " << figures.p99Ms << "\n"
      << prefix << "ticks " << figures.ticks << "\n"
      << prefix << "longest-at-ms " << figures.longestAtMs << "\n"
      << prefix << "longest-ui-busy-ms " << figures.longestBusyMs << "\n"
      << prefix << "longest-ui-runqueue-ms " << figures.longestRunQueueMs << "\n";
}

}  // namespace

bool UiTicker::WriteReport(const std::string& path, double downloadFromMs, double paidFromMs,
                           double untilMs) {
  // One snapshot serves all three blocks, so ticks that end meanwhile cannot make them disagree.
  const std::vector<Wait> waits = AllWaits();
  // The ticks posted from `fromMs` (counted from the process's start) on and before `toMs`
  // (negative: no end); none when `fromMs` is negative.
  auto postedBetween = [&](double fromMs, double toMs) {
    std::vector<Wait> from;
    if (fromMs < 0) return from;
    for (const Wait& wait : waits) {
      const double postedMs = startedAtProcessMs_ + Ms(wait.postedAt - startedAt_);
      if (postedMs >= fromMs && (toMs < 0 || postedMs < toMs)) from.push_back(wait);
    }
    return from;
  };
  // Paid at 5000 and pressed at 8000, the paid phase ends at 8000; with no press, or one not after
  // the payment, it runs to `untilMs`.
  const double paidUntil =
      downloadFromMs >= 0 && downloadFromMs > paidFromMs ? downloadFromMs : untilMs;
  std::ofstream out(path);
  WriteFigures(out, "", FiguresOf(waits, startedAt_));
  out << "started-at-ms " << startedAtProcessMs_ << "\n";
  WriteFigures(out, "download-", FiguresOf(postedBetween(downloadFromMs, untilMs), startedAt_));
  WriteFigures(out, "paid-", FiguresOf(postedBetween(paidFromMs, paidUntil), startedAt_));
  return static_cast<bool>(out);
}

bool UiTicker::WriteLateTicks(const std::string& path, double thresholdMs) {
  const std::vector<Wait> waits = AllWaits();
  std::ofstream out(path);
  for (const Wait& wait : waits) {
    // A wait of exactly the threshold is left out.
    if (wait.delayMs <= thresholdMs) continue;
    out << Ms(wait.postedAt - startedAt_) << ' ' << wait.delayMs << ' ' << wait.uiBusyMs << ' '
        << wait.uiRunQueueMs << '\n';
  }
  return static_cast<bool>(out);
}

}  // namespace walkthrough
