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
  const std::size_t commEnd = stat.rfind(')');  // the command name may hold spaces
  if (commEnd == std::string::npos) return -1;
  std::istringstream fields(stat.substr(commEnd + 2));
  std::string field;
  for (int number = 3; number <= 22 && fields >> field; ++number) {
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
    const double ms = ClockMs(CLOCK_BOOTTIME) - startBoot * 1000.0;
    if (ms >= 0 && ms < 3600.0 * 1000.0) return ms;  // a clock in another namespace: not trusted
  }
#endif
  return Ms(std::chrono::steady_clock::now() - firstCall);
}

double UiTicker::Record::UiCpuMs() const { return haveUiCpuClock ? ClockMs(uiCpuClock) : 0; }

double UiTicker::Record::UiRunQueueMs() const {
  if (uiSchedStatPath.empty()) return 0;
  std::ifstream in(
      uiSchedStatPath);  // "<ns on a processor> <ns waiting in the run queue> <slices>"
  double onCpuNs = 0;
  double waitingNs = 0;
  return in >> onCpuNs >> waitingNs ? waitingNs / 1e6 : 0;
}

void UiTicker::Record::Note(const Tick& tick, Clock::time_point ranAt) {
  const double delayMs = Ms(ranAt - tick.postedAt);
  delaysMs.push_back(delayMs);
  if (delayMs > worst.delayMs) {
    worst = {delayMs, UiCpuMs() - tick.uiCpuMsAtPost, UiRunQueueMs() - tick.uiRunQueueMsAtPost,
             tick.postedAt};
  }
}

UiTicker::UiTicker(std::chrono::milliseconds period) : period_(period) {}

UiTicker::~UiTicker() { Stop(); }

void UiTicker::Start() {
  if (thread_.joinable()) return;
  {
    std::lock_guard lock(record_->mutex);
    record_->haveUiCpuClock = pthread_getcpuclockid(pthread_self(), &record_->uiCpuClock) == 0;
#ifdef __linux__
    record_->uiSchedStatPath =
        "/proc/self/task/" + std::to_string(syscall(SYS_gettid)) + "/schedstat";
#endif
  }
  startedAt_ = Clock::now();
  thread_ = std::thread([this] { Loop(); });
}

void UiTicker::Stop() {
  {
    std::lock_guard lock(stopMutex_);
    stopping_ = true;
  }
  stopSignal_.notify_all();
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
      std::lock_guard recordLock(record_->mutex);
      record_->waiting.emplace(id, Tick{Clock::now(), record_->UiCpuMs(), record_->UiRunQueueMs()});
    }
    const bool taken = kit::UiDispatcher::Instance().Post([record = record_, id] {
      const auto ranAt = Clock::now();
      std::lock_guard recordLock(record->mutex);
      auto it = record->waiting.find(id);
      if (it == record->waiting.end()) return;
      record->Note(it->second, ranAt);
      record->waiting.erase(it);
    });
    if (!taken) {  // the dispatcher is shut down: nothing waits on it any more
      std::lock_guard recordLock(record_->mutex);
      record_->waiting.erase(id);
    }
    next += period_;
    lock.lock();
    stopSignal_.wait_until(lock, next, [this] { return stopping_; });
  }
}

bool UiTicker::WriteReport(const std::string& path) {
  std::vector<double> delays;
  Worst worst;
  {
    std::lock_guard lock(record_->mutex);
    const auto now = Clock::now();
    for (const auto& [id, tick] : record_->waiting) record_->Note(tick, now);
    record_->waiting.clear();
    delays = record_->delaysMs;
    worst = record_->worst;
  }
  std::sort(delays.begin(), delays.end());
  double p99 = 0;
  if (!delays.empty()) {
    // Nearest rank: the smallest delay that at least 99 % of the ticks did not exceed.
    const auto rank =
        static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(delays.size())));
    p99 = delays[std::max<std::size_t>(rank, 1) - 1];
  }
  const bool any = !delays.empty();
  std::ofstream out(path);
  out << "longest-ms " << (any ? worst.delayMs : 0) << "\np99-ms " << p99 << "\nticks "
      << delays.size() << "\nlongest-at-ms " << (any ? Ms(worst.postedAt - startedAt_) : 0)
      << "\nlongest-ui-busy-ms " << (any ? worst.uiBusyMs : 0) << "\nlongest-ui-runqueue-ms "
      << (any ? worst.uiRunQueueMs : 0) << "\n";
  return static_cast<bool>(out);
}

}  // namespace walkthrough
