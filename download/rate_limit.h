#pragma once
// A cap on the total speed of a set of transfers. Each transfer reserves the bytes it has just
// received and waits until the cap has paid for them; while it waits it does not read its
// connection, so the sender slows down too (TCP's window) and the cap holds for the line, not
// only for the disk. Reservations are served in the order they are made, so no transfer starves
// another: with a cap, every running transfer gets about an equal share of it.
//
// Threads: SetBytesPerSecond, BytesPerSecond and Wake on any thread (the UI thread); Consume on
// the transfer threads; Reserve on any thread (it only accounts).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace download {

class RateLimit {
 public:
  using Clock = std::chrono::steady_clock;
  // Time at the cap that a spell without reservations turns into credit: a burst of this much
  // passes without a wait, enough for a few network reads per transfer.
  static constexpr std::chrono::milliseconds kBurst{250};
  // The longest a wait goes without looking at its transfer's keepWaiting.
  static constexpr std::chrono::milliseconds kLongestWait{100};

  // 0: no cap. A new cap counts from now, without the credit or the debt of the old one, and
  // ends the waits under way at once.
  void SetBytesPerSecond(std::int64_t bytesPerSecond, Clock::time_point now = Clock::now());
  std::int64_t BytesPerSecond() const;

  // The accounting: reserves `bytes` received at `now` and returns when the caller may receive
  // again (now when there is no cap or the bytes are within the credit).
  Clock::time_point Reserve(std::int64_t bytes, Clock::time_point now);

  // Reserve, then wait until then. Returns early once keepWaiting() turns false (the transfer is
  // paused or stopped), looked at every kLongestWait and after each Wake, or when the cap changes.
  // True when the caller was held at all.
  bool Consume(std::int64_t bytes, const std::function<bool()>& keepWaiting);
  // Makes every wait look at its keepWaiting now (pause, stop).
  void Wake();

 private:
  Clock::time_point ReserveLocked(std::int64_t bytes, Clock::time_point now);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::int64_t rate_ = 0;
  // When everything reserved so far is paid for at the cap.
  Clock::time_point paidUntil_{};
  std::uint64_t capChanges_ = 0;
};

}  // namespace download
