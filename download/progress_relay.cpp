#include "download/progress_relay.h"

#include <utility>

namespace download {

bool ProgressRelay::PushProgress(TransferEvent event) {
  event.kind = TransferEvent::Kind::Progress;
  std::lock_guard lock(mutex_);
  // Replace this file's waiting figure only when nothing of it was queued after that figure;
  // otherwise the order of its reports would change.
  for (auto it = events_.rbegin(); it != events_.rend(); ++it) {
    if (it->index != event.index) {
      continue;
    }
    if (it->kind == TransferEvent::Kind::Progress) {
      *it = std::move(event);
      return false;
    }
    break;
  }
  events_.push_back(std::move(event));
  return false;  // progress waits for the periodic drain
}

bool ProgressRelay::PushState(std::int32_t index, int code, TransferFailure failure,
                              net::NetworkCause cause) {
  TransferEvent event;
  event.kind = TransferEvent::Kind::State;
  event.index = index;
  event.code = code;
  event.failure = failure;
  event.cause = cause;
  return PushOther(std::move(event));
}

bool ProgressRelay::PushRetry(std::int32_t index, int attempt, int attempts) {
  TransferEvent event;
  event.kind = TransferEvent::Kind::Retry;
  event.index = index;
  event.code = attempt;
  event.attempts = attempts;
  return PushOther(std::move(event));
}

bool ProgressRelay::PushBox(std::int32_t index, EngineBox box) {
  TransferEvent event;
  event.kind = TransferEvent::Kind::Box;
  event.index = index;
  event.box = box;
  return PushOther(std::move(event));
}

bool ProgressRelay::PushOther(TransferEvent event) {
  std::lock_guard lock(mutex_);
  events_.push_back(std::move(event));
  if (drainRequested_) {
    return false;
  }
  drainRequested_ = true;
  return true;
}

std::vector<TransferEvent> ProgressRelay::Drain(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  drainRequested_ = false;
  std::vector<TransferEvent> out;
  std::vector<TransferEvent> kept;
  out.reserve(events_.size());
  for (std::size_t i = 0; i < events_.size(); ++i) {
    TransferEvent& event = events_[i];
    if (event.kind == TransferEvent::Kind::Progress) {
      // A figure with a later report of its file behind it leaves now, in front of that report.
      bool followed = false;
      for (std::size_t j = i + 1; j < events_.size() && !followed; ++j) {
        followed = events_[j].index == event.index;
      }
      auto last = lastProgress_.find(event.index);
      if (!followed && last != lastProgress_.end() && now - last->second < kRepaintInterval) {
        kept.push_back(std::move(event));
        continue;
      }
      lastProgress_[event.index] = now;
    }
    out.push_back(std::move(event));
  }
  events_.swap(kept);
  return out;
}

}  // namespace download
