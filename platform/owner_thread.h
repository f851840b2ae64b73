#pragma once
// The thread an object belongs to, checked where its methods say "that thread only": a method
// called on the wrong thread races with the owner's own calls, which shows up, if ever, as a
// rare corruption far from its cause. Debug and sanitizer builds record the thread that created
// the object and abort at once, naming the method, when another thread calls it; release builds
// keep nothing and check nothing.
//
// Threads: the constructor records the calling thread; Check runs on any thread (it only reads).
#ifndef NDEBUG
#include <cstdio>
#include <cstdlib>
#include <thread>
#endif

namespace platform {

class OwnerThread {
 public:
#ifdef NDEBUG
  void Check(const char* /*method*/) const {}
#else
  OwnerThread() : owner_(std::this_thread::get_id()) {}
  // Aborts when the calling thread is not the one that created this object.
  void Check(const char* method) const {
    if (std::this_thread::get_id() != owner_) Fail(method);
  }

 private:
  [[noreturn]] static void Fail(const char* method) {
    std::fprintf(stderr, "%s called off its owner thread (the thread that created the object)\n",
                 method);
    std::fflush(stderr);
    std::abort();
  }

  std::thread::id owner_;
#endif
};

}  // namespace platform
