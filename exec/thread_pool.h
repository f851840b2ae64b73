#pragma once
// The pool that carries the file transfers: 16 workers at start, growing to at most 32 when a
// commit finds no idle worker. Each transfer occupies one worker for its whole life.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "exec/singleton.h"

class ThreadPool : public Util::Singleton<ThreadPool> {
 public:
  static constexpr std::int32_t kInitialSize = 16;
  static constexpr std::size_t kMaxThreads = 32;

  ThreadPool();
  // Clears running under the mutex, wakes every worker and joins them all: every task already
  // committed runs to its end first.
  ~ThreadPool() override;

  // Starts up to n more workers, never holding more than kMaxThreads thread objects.
  void AddThreads(std::int32_t n);

  // Queues f(args...) and returns the future of its result; an exception thrown by f is stored
  // in the future. Throws std::runtime_error once destruction has begun.
  template <typename F, typename... Args>
  auto Commit(F&& f, Args&&... args) -> std::future<std::invoke_result_t<F, Args...>> {
    using Result = std::invoke_result_t<F, Args...>;
    if (!running_.load()) {
      throw std::runtime_error("commit on ThreadPool is stopped.");
    }
    auto task = std::make_shared<std::packaged_task<Result()>>(
        [fn = std::forward<F>(f), ... bound = std::forward<Args>(args)]() mutable -> Result {
          return std::invoke(fn, bound...);
        });
    std::future<Result> future = task->get_future();
    {
      std::lock_guard lock(mutex_);
      tasks_.emplace_back([task] { (*task)(); });
    }
    if (idle_.load() < 1 && ThreadCount() < kMaxThreads) {
      AddThreads(1);
    }
    wakeUp_.notify_one();
    return future;
  }

  // False once destruction has begun (any thread): from then on Commit throws.
  bool IsRunning() const { return running_.load(); }
  std::size_t ThreadCount() const;
  std::int32_t IdleCount() const { return idle_.load(); }

 private:
  friend class Util::Singleton<ThreadPool>;

  void WorkerLoop();

  std::int32_t initialSize_ = kInitialSize;
  std::vector<std::thread> threads_;
  mutable std::mutex threadsMutex_;  // guards threads_: AddThreads may run on any committer
  std::deque<std::function<void()>> tasks_;
  std::mutex mutex_;
  std::condition_variable wakeUp_;
  std::atomic<bool> running_{true};
  std::atomic<std::int32_t> idle_{0};
};
