#include "download/recent_speed.h"

namespace download {

void RecentSpeed::Restart(Clock::time_point now) {
  samples_.clear();
  samples_.push_back({now, 0});
}

double RecentSpeed::Add(std::int64_t received, Clock::time_point now) {
  if (samples_.empty() || now - samples_.back().at > kGap) {
    samples_.clear();
    samples_.push_back({now, received});
    return 0.0;
  }
  if (now - samples_.back().at >= kSpacing) {
    samples_.push_back({now, received});
  }
  // The oldest sample kept is the last one at least a window old, so the figure always spans a
  // whole window once the transfer is that old.
  while (samples_.size() > 1 && now - samples_[1].at >= kWindow) {
    samples_.pop_front();
  }
  const Sample& oldest = samples_.front();
  const double seconds = std::chrono::duration<double>(now - oldest.at).count();
  if (seconds <= 0.0) {
    return 0.0;
  }
  return static_cast<double>(received - oldest.received) / seconds;
}

}  // namespace download
