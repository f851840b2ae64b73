#include "kit/ui_thread.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace kit {
namespace {
// Read on every thread that checks, written only while no other thread uses the kit (the
// Application's start and end).
std::atomic<std::thread::id> g_uiThread{};
}  // namespace

namespace detail {
void BindUiThread() { g_uiThread.store(std::this_thread::get_id(), std::memory_order_release); }
void UnbindUiThread() { g_uiThread.store(std::thread::id(), std::memory_order_release); }
}  // namespace detail

#ifndef NDEBUG
void ExpectUiThread(const char* method) {
  const std::thread::id ui = g_uiThread.load(std::memory_order_acquire);
  if (ui == std::thread::id() || ui == std::this_thread::get_id()) return;
  std::fprintf(stderr, "%s runs on the UI thread only, and was called on another thread\n", method);
  std::fflush(stderr);
  std::abort();
}
#endif

}  // namespace kit
