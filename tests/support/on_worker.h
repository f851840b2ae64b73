#pragma once
// Runs a call on a thread of its own, for tests that check what a class does when it is called
// off the thread that owns it. The call is given ten seconds: a call that hangs (a lock taken on
// the wrong thread) ends the test program with a message instead of stalling the run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

namespace testsupport {

inline void OnWorker(std::function<void()> call) {
  std::packaged_task<void()> task(std::move(call));
  std::future<void> done = task.get_future();
  std::thread worker(std::move(task));
  if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    std::fprintf(stderr, "the worker's call did not return within 10 s\n");
    std::_Exit(3);
  }
  worker.join();
}

}  // namespace testsupport
