#pragma once
// Carries the reports of up to 32 transfer threads to the UI thread. Progress figures of one file
// are coalesced (only the newest waits); state changes, retry notices and message boxes are queued
// in order behind them, so a state change is never overtaken by an older progress figure. A row's
// progress is handed out at most once per repaint interval; a figure that waits in front of a
// later report of its file goes out with that report, so the order still holds.
//
// Threads: the Push methods run on any thread (transfer threads, the UI thread for a pause);
// Drain runs on the one thread that applies the reports. Every method takes only the relay's own
// mutex for a short copy and never calls out.
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "download/transfer_failure.h"
#include "net/network_cause.h"

namespace download {

struct TransferEvent {
  enum class Kind { Progress, State, Retry, Box };
  Kind kind = Kind::Progress;
  std::int32_t index = 0;
  int code = 0;            // State: the state code; Retry: the try that is being waited for
  int attempts = 0;        // Retry: how many tries there are in all
  double announced = 0.0;  // Progress
  double received = 0.0;
  double speed = 0.0;
  std::u16string remaining;                           // Progress: remaining time
  EngineBox box = EngineBox::SizeUnknown;             // Box: which one the page shows
  TransferFailure failure = TransferFailure::None;    // State of a failed file: why it failed
  net::NetworkCause cause = net::NetworkCause::None;  // ... and, on the network, the cause
};

class ProgressRelay {
 public:
  using Clock = std::chrono::steady_clock;
  // About ten repaints of a row's figures a second. A little under the UI's 100 ms drain period,
  // so that a drain that comes a few milliseconds early does not hold a figure back a whole period.
  static constexpr std::chrono::milliseconds kRepaintInterval{90};

  // Each returns true when the caller should ask the UI thread for an immediate drain (the first
  // report other than progress since the last drain); progress waits for the periodic drain.
  bool PushProgress(TransferEvent event);
  bool PushState(std::int32_t index, int code, TransferFailure failure = TransferFailure::None,
                 net::NetworkCause cause = net::NetworkCause::None);
  bool PushRetry(std::int32_t index, int attempt, int attempts);
  bool PushBox(std::int32_t index, EngineBox box);

  // What is due at now, in arrival order per file; a file's newest progress figure that came too
  // soon after the last one handed out stays for a later drain.
  std::vector<TransferEvent> Drain(Clock::time_point now);
  std::vector<TransferEvent> Drain() { return Drain(Clock::now()); }

 private:
  bool PushOther(TransferEvent event);

  mutable std::mutex mutex_;
  std::vector<TransferEvent> events_;
  std::map<std::int32_t, Clock::time_point> lastProgress_;
  bool drainRequested_ = false;
};

}  // namespace download
