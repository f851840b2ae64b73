#pragma once
// The speed a row shows: what a transfer received over the last few seconds. libcurl's figure
// is the average since the transfer began, which takes minutes to follow a change (a speed limit
// set or lifted while files run); this one follows within the window. While the transfer is
// younger than the window it is the average since the start, as libcurl's is.
//
// Threads: one object per transfer, used on its thread only.
#include <chrono>
#include <cstdint>
#include <deque>

namespace download {

class RecentSpeed {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kWindow{3000};
  // Samples closer together than this are not kept: the window holds a dozen at most.
  static constexpr std::chrono::milliseconds kSpacing{250};
  // No figure for this long (a pause, a laptop's sleep, a wait): the window starts again at the
  // next one instead of averaging the gap into the speed.
  static constexpr std::chrono::milliseconds kGap{2000};

  // A new request begins at now, with nothing received.
  void Restart(Clock::time_point now);
  // The bytes the request has received by now; returns the speed in bytes per second (0 until
  // time has passed, and again right after a gap).
  double Add(std::int64_t received, Clock::time_point now);

 private:
  struct Sample {
    Clock::time_point at;
    std::int64_t received = 0;
  };
  std::deque<Sample> samples_;
};

}  // namespace download
