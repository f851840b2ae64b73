/*
 * Checks how far the pool grows, that it drains its queue on destruction, and how results and
 * errors reach a future. Tasks are held on a closed gate or until the pool's running flag clears,
 * so the checks do not rest on lucky timing. The tests share one instance and call Release at
 * their end, so the next Instance call must give a pool that takes tasks again.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "exec/thread_pool.h"

namespace {

// Tasks that block until released, counting how many run at once.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  std::atomic<int> running{0};
  std::atomic<int> peak{0};
  std::atomic<int> started{0};

  void Enter() {
    int now = ++running;
    ++started;
    // Raises the peak without a lock. A failed exchange reloads seen: if 18 is stored while this
    // thread holds 17, the loop ends and 18 stays.
    int seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    std::unique_lock lock(m);
    cv.wait(lock, [this] { return open; });
    --running;
  }
  void Open() {
    {
      // Setting open under the mutex keeps a waiter from missing the wake-up between its test and
      // its sleep.
      std::lock_guard lock(m);
      open = true;
    }
    cv.notify_all();
  }
};

// Polls for about ten seconds (1000 waits of 10 ms), then tests once more after the last wait.
bool WaitFor(const std::function<bool()>& condition) {
  for (int i = 0; i < 1000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

TEST(ThreadPool, BurstOfFortyRunsBetweenSixteenAndThirtyTwoAtOnce) {
  auto& pool = ThreadPool::Instance();
  EXPECT_EQ(pool.ThreadCount(), 16u);
  Gate gate;
  std::vector<std::future<void>> futures;
  for (int i = 0; i < 40; ++i) {
    futures.push_back(pool.Commit([&gate] { gate.Enter(); }));
  }
  ASSERT_TRUE(WaitFor([&] { return gate.running.load() >= 16; }));
  // Leaves time for extra workers to start, so the upper limits are tested on a settled pool. With
  // at most 32 held, at least 8 of the 40 have not started.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_GE(gate.running.load(), 16);
  EXPECT_LE(gate.peak.load(), 32);
  EXPECT_LE(pool.ThreadCount(), 32u);
  EXPECT_LT(gate.started.load(), 40);  // the rest wait for a free worker
  gate.Open();
  for (auto& f : futures) f.get();
  EXPECT_EQ(gate.started.load(), 40);
  EXPECT_LE(gate.peak.load(), 32);
  ThreadPool::Release();
}

TEST(ThreadPool, DestructionRunsQueuedTasksFirst) {
  auto& pool = ThreadPool::Instance();
  Gate gate;
  std::atomic<int> done{0};
  for (int i = 0; i < 16; ++i) {
    pool.Commit([&gate] { gate.Enter(); });  // occupy every worker; futures dropped on purpose
  }
  ASSERT_TRUE(WaitFor([&] { return gate.running.load() == 16; }));
  for (int i = 0; i < 10; ++i) {
    pool.Commit([&done] { ++done; });
  }
  // The workers are released only once destruction has begun, with the ten tasks still queued.
  bool destructionSeen = false;
  // Release blocks this thread until the workers finish, so another thread must open the gate. It
  // opens even on a timeout, or Release would hang.
  std::thread opener([&pool, &gate, &destructionSeen] {
    destructionSeen = WaitFor([&pool] { return !pool.IsRunning(); });
    gate.Open();
  });
  ThreadPool::Release();
  opener.join();
  EXPECT_TRUE(destructionSeen) << "destruction never cleared the running flag";
  EXPECT_EQ(done.load(), 10);
}

TEST(ThreadPool, CommitOnStoppedPoolThrowsWithExactText) {
  auto& pool = ThreadPool::Instance();
  std::promise<std::string> message;
  // A task that runs while the destructor is draining tries to commit.
  pool.Commit([&pool, &message] {
    // Both outcomes set the promise, so the get below cannot wait forever.
    if (!WaitFor([&pool] { return !pool.IsRunning(); })) {
      message.set_value("destruction never began");
      return;
    }
    try {
      pool.Commit([] {});
      message.set_value("no throw");
    } catch (const std::runtime_error& e) {
      message.set_value(e.what());
    }
  });
  auto text = message.get_future();
  ThreadPool::Release();
  EXPECT_EQ(text.get(), "commit on ThreadPool is stopped.");
}

TEST(ThreadPool, TaskExceptionLandsInItsFuture) {
  auto& pool = ThreadPool::Instance();
  auto failing = pool.Commit([]() -> int { throw std::logic_error("x"); });
  auto fine = pool.Commit([](int a, int b) { return a + b; }, 2, 3);
  EXPECT_THROW(failing.get(), std::logic_error);
  EXPECT_EQ(fine.get(), 5);
  ThreadPool::Release();
}

}  // namespace
