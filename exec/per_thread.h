#pragma once
// One object of type T for each thread that asks for it, released when that thread ends.
//
// Not a thread_local object with a destructor: with MinGW-w64 such an object lives in the
// emulated TLS block of its thread, and its destructor runs from one thread-exit hook while the
// block is freed by another, in no fixed order. When the block goes first, the destructor reads
// freed memory (a download worker crashed so under Wine, in a map's destructor). Here the thread
// only keeps a pointer in a POSIX thread-specific slot, and the slot's destructor is handed that
// pointer: it never reads the thread's TLS block.
//
// Threads: Get on any thread (each gets its own object); the object is destroyed on its thread,
// after the thread's work has returned. A PerThread is meant to be a static that lives as long
// as the process (its slot is never given back).
#include <pthread.h>

#include <stdexcept>

namespace exec {

template <typename T>
class PerThread {
 public:
  PerThread() {
    if (pthread_key_create(&key_, &Destroy) != 0)
      throw std::runtime_error("no thread-specific slot is left");
  }
  PerThread(const PerThread&) = delete;
  PerThread& operator=(const PerThread&) = delete;

  T& Get() {
    if (auto* object = static_cast<T*>(pthread_getspecific(key_))) return *object;
    auto* object = new T();
    if (pthread_setspecific(key_, object) != 0) {
      delete object;
      throw std::runtime_error("the thread-specific slot cannot be set");
    }
    return *object;
  }

 private:
  static void Destroy(void* object) { delete static_cast<T*>(object); }

  pthread_key_t key_{};
};

}  // namespace exec
