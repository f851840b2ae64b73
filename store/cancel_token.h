#pragma once
// Lets a thread that owns a request abort it from another thread: the window sets the token when it
// closes, and a transfer in flight ends within about a second (libcurl's progress callback).
#include <atomic>

namespace store {

class CancelToken {
 public:
  void Cancel() { cancelled_.store(true); }
  bool IsCancelled() const { return cancelled_.load(); }

 private:
  std::atomic<bool> cancelled_{false};
};

}  // namespace store
