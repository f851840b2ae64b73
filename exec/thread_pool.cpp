#include "exec/thread_pool.h"

ThreadPool::ThreadPool() { AddThreads(initialSize_); }

ThreadPool::~ThreadPool() {
  {
    // Cleared under the mutex so that no worker sits between its test and its wait when the
    // wake-up is sent.
    std::lock_guard lock(mutex_);
    running_.store(false);
  }
  wakeUp_.notify_all();
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(threadsMutex_);
    threads.swap(threads_);
  }
  for (std::thread& thread : threads) {
    if (thread.joinable()) {
      thread.join();
    }
  }
}

std::size_t ThreadPool::ThreadCount() const {
  std::lock_guard lock(threadsMutex_);
  return threads_.size();
}

void ThreadPool::AddThreads(std::int32_t n) {
  std::lock_guard threadsLock(threadsMutex_);
  while (threads_.size() < kMaxThreads && n > 0) {
    threads_.emplace_back([this] { WorkerLoop(); });
    {
      std::lock_guard lock(mutex_);
      ++idle_;
    }
    --n;
  }
}

void ThreadPool::WorkerLoop() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wakeUp_.wait(lock, [this] { return !running_.load() || !tasks_.empty(); });
      if (!running_.load() && tasks_.empty()) {
        return;
      }
      --idle_;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();  // the packaged task captures any exception into its future
    {
      std::lock_guard lock(mutex_);
      ++idle_;
    }
  }
}
