#include "pages/progress_relay.h"

#include <utility>

namespace pages {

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

bool ProgressRelay::PushState(std::int32_t index, int code) {
  TransferEvent event;
  event.kind = TransferEvent::Kind::State;
  event.index = index;
  event.code = code;
  std::lock_guard lock(mutex_);
  events_.push_back(std::move(event));
  if (drainRequested_) {
    return false;
  }
  drainRequested_ = true;
  return true;
}

std::vector<TransferEvent> ProgressRelay::Drain() {
  std::lock_guard lock(mutex_);
  drainRequested_ = false;
  std::vector<TransferEvent> out;
  out.swap(events_);
  return out;
}

bool ProgressRelay::Empty() const {
  std::lock_guard lock(mutex_);
  return events_.empty();
}

}  // namespace pages
