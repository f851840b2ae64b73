#include "download/rate_limit.h"

#include <algorithm>

namespace download {

void RateLimit::SetBytesPerSecond(std::int64_t bytesPerSecond, Clock::time_point now) {
  {
    std::lock_guard lock(mutex_);
    rate_ = std::max<std::int64_t>(0, bytesPerSecond);
    paidUntil_ = now;
    ++capChanges_;
  }
  changed_.notify_all();
}

std::int64_t RateLimit::BytesPerSecond() const {
  std::lock_guard lock(mutex_);
  return rate_;
}

RateLimit::Clock::time_point RateLimit::Reserve(std::int64_t bytes, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  return ReserveLocked(bytes, now);
}

RateLimit::Clock::time_point RateLimit::ReserveLocked(std::int64_t bytes, Clock::time_point now) {
  if (rate_ <= 0 || bytes <= 0) {
    return now;
  }
  // An idle spell is credit up to kBurst; the bytes then take their time at the cap.
  const auto cost = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(static_cast<double>(bytes) / static_cast<double>(rate_)));
  paidUntil_ = std::max(paidUntil_, now - Clock::duration(kBurst)) + cost;
  return std::max(paidUntil_, now);
}

bool RateLimit::Consume(std::int64_t bytes, const std::function<bool()>& keepWaiting) {
  std::unique_lock lock(mutex_);
  const Clock::time_point release = ReserveLocked(bytes, Clock::now());
  const std::uint64_t changes = capChanges_;
  for (bool held = false;; held = true) {
    const Clock::time_point now = Clock::now();
    if (now >= release || capChanges_ != changes || (keepWaiting && !keepWaiting())) {
      return held;
    }
    changed_.wait_until(lock, std::min(release, now + Clock::duration(kLongestWait)));
  }
}

void RateLimit::Wake() {
  // Taking the mutex orders the caller's flag change before the waiter's next look at it.
  { std::lock_guard lock(mutex_); }
  changed_.notify_all();
}

}  // namespace download
