/*
 * Counts reports under way; Enter tests the flag and counts under the same mutex Close takes, so
 * no report slips in uncounted between Close and WaitUntilIdle.
 */
#include "download/report_gate.h"

namespace download {

bool ReportGate::Enter() {
  std::lock_guard lock(mutex_);
  if (closed_) {
    return false;
  }
  ++underWay_;
  return true;
}

void ReportGate::Leave() {
  std::lock_guard lock(mutex_);
  if (--underWay_ == 0) {
    idle_.notify_all();
  }
}

bool ReportGate::Close() {
  std::lock_guard lock(mutex_);
  return !closed_.exchange(true);
}

void ReportGate::WaitUntilIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return underWay_ == 0; });
}

}  // namespace download
