#pragma once
// Where the transfer's thread waits for the user or the teardown (the start window while the
// list is held paused, the pause before a retry): the condition is the transfer's own flags,
// and whoever changes one of them calls Wake, so no change is missed.
//
// Threads: Until and For on the transfer's thread; Wake on any thread, after the flag changed.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace download {

class TransferWaits {
 public:
  // Returns once done() holds.
  template <class Done>
  void Until(Done done) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, done);
  }
  // Waits up to delay for done(); returns what done() says at the end.
  template <class Done>
  bool For(std::chrono::milliseconds delay, Done done) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, delay, done);
  }
  void Wake() {
    // Taking the mutex orders the flag change before the waiter's next look at it.
    { std::lock_guard lock(mutex_); }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
};

}  // namespace download
