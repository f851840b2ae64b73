#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "exec/task_queue.h"

namespace {

// Waits until Stop has begun on another thread; false after ten seconds.
bool WaitUntilStopping(TaskQueue& queue) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!queue.IsStopping()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(TaskQueue, RunsQueuedTasksInOrderBeforeStopReturns) {
  auto& queue = TaskQueue::Instance();
  std::mutex m;
  std::vector<int> order;
  std::promise<void> gate;
  auto gateFuture = gate.get_future().share();
  // The first task holds the worker so that all three are queued when Stop is called.
  queue.Post([gateFuture, &m, &order] {
    gateFuture.wait();
    std::lock_guard lock(m);
    order.push_back(1);
  });
  queue.Post([&m, &order] {
    std::lock_guard lock(m);
    order.push_back(2);
  });
  queue.Post([&m, &order] {
    std::lock_guard lock(m);
    order.push_back(3);
  });
  // The gate opens only once Stop has begun, so all three tasks are queued when it does.
  bool stopSeen = false;
  std::thread opener([&queue, &gate, &stopSeen] {
    stopSeen = WaitUntilStopping(queue);
    gate.set_value();
  });
  queue.Stop();
  opener.join();
  EXPECT_TRUE(stopSeen) << "Stop never set its flag";
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(TaskQueue::Exists());
}

TEST(TaskQueue, PostAfterStopFlagIsDroppedWhileWorkerDrains) {
  auto& queue = TaskQueue::Instance();
  std::atomic<bool> lateRan{false};
  std::atomic<bool> stopSeen{false};
  // The running task waits until Stop has set the flag, then posts: that post must be dropped.
  queue.Post([&queue, &lateRan, &stopSeen] {
    stopSeen = WaitUntilStopping(queue);
    queue.Post([&lateRan] { lateRan = true; });
  });
  queue.Stop();
  EXPECT_TRUE(stopSeen.load()) << "Stop never set its flag";
  EXPECT_FALSE(lateRan.load());
}

TEST(TaskQueue, StandardExceptionDoesNotEndTheWorker) {
  auto& queue = TaskQueue::Instance();
  std::promise<int> after;
  auto result = after.get_future();
  queue.Post([] { throw std::runtime_error("bad reply"); });
  queue.Post([&after] { after.set_value(7); });
  ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(result.get(), 7);
  queue.Stop();
}

}  // namespace
