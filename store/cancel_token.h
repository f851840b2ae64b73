#pragma once
// Lets a thread that owns a request abort it from another thread: the window sets the token when it
// closes, and a transfer in flight ends within about a second (libcurl's progress callback). A
// pause between two tries of a request ends at once.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace store {

class CancelToken {
 public:
  // Any thread.
  void Cancel() {
    {
      std::lock_guard lock(mutex_);
      cancelled_.store(true);
    }
    woken_.notify_all();
  }
  bool IsCancelled() const { return cancelled_.load(); }
  // Waits for duration or until the token is cancelled; true when it is cancelled.
  bool WaitFor(std::chrono::milliseconds duration) const {
    std::unique_lock lock(mutex_);
    return woken_.wait_for(lock, duration, [this] { return cancelled_.load(); });
  }

 private:
  std::atomic<bool> cancelled_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable woken_;
};

}  // namespace store
