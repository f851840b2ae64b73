#pragma once
// Carries the reports of up to 32 transfer threads to the UI thread. Progress figures of one file
// are coalesced (only the newest waits), state changes are queued in order behind them, so a
// state change is never overtaken by an older progress figure and a row is repainted at most as
// often as the UI drains the relay.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace pages {

struct TransferEvent {
  enum class Kind { Progress, State };
  Kind kind = Kind::Progress;
  std::int32_t index = 0;
  int code = 0;            // State
  double announced = 0.0;  // Progress
  double received = 0.0;
  double speed = 0.0;
  std::u16string remaining;
};

class ProgressRelay {
 public:
  // Both return true when the caller should ask the UI thread for an immediate drain.
  bool PushProgress(TransferEvent event);
  bool PushState(std::int32_t index, int code);
  // Everything queued, in arrival order per file; leaves the relay empty.
  std::vector<TransferEvent> Drain();
  bool Empty() const;

 private:
  mutable std::mutex mutex_;
  std::vector<TransferEvent> events_;
  bool drainRequested_ = false;
};

}  // namespace pages
