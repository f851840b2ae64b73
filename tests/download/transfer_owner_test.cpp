// The transfer set's UI-thread methods refuse another thread loudly in debug and sanitizer
// builds: a call from a worker aborts, naming the method, instead of racing with the UI thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

#include "download/transfer_set.h"

namespace downloadtest {
namespace {

// Runs `call` on a thread of its own and waits at most ten seconds for it to return.
void OnWorker(std::function<void()> call) {
  std::packaged_task<void()> task(std::move(call));
  std::future<void> done = task.get_future();
  std::thread worker(std::move(task));
  if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    std::fprintf(stderr, "the worker's call did not return within 10 s\n");
    std::_Exit(3);
  }
  worker.join();
}

TEST(TransferSetOwnerDeathTest, UiThreadMethodsAbortOnAWorker) {
#ifdef NDEBUG
  GTEST_SKIP() << "release builds do not check the owner thread";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  download::TransferSet set(download::TransferSet::Options{});
  // The owner's own calls pass.
  set.Replace(std::vector<download::TransferFile>{});
  EXPECT_TRUE(set.Drain().events.empty());
  EXPECT_DEATH(OnWorker([&] { set.Drain(); }), "TransferSet::Drain called off its owner thread");
  EXPECT_DEATH(OnWorker([&] { set.Replace(std::vector<download::TransferFile>{}); }),
               "TransferSet::Replace called off its owner");
  EXPECT_DEATH(OnWorker([&] { set.PauseAll(); }), "TransferSet::PauseAll called off its owner");
#endif
}

}  // namespace
}  // namespace downloadtest
