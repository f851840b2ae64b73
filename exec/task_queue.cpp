#include "exec/task_queue.h"

#include <exception>
#include <utility>

TaskQueue::TaskQueue() : worker_([this] { WorkerLoop(); }) {}

TaskQueue::~TaskQueue() {
  // Normally Stop() has joined the worker already; a queue released without Stop() must not
  // leave a thread running on a destroyed object.
  if (worker_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wakeUp_.notify_all();
    if (worker_.get_id() != std::this_thread::get_id()) {
      worker_.join();
    } else {
      worker_.detach();
    }
  }
}

void TaskQueue::Post(Task task) {
  std::unique_lock lock(mutex_);
  if (stop_) {
    lock.unlock();
    return;  // dropped: `task` is destroyed unrun when this frame ends
  }
  queue_.push_back(std::move(task));
  lock.unlock();
  wakeUp_.notify_all();
}

void TaskQueue::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wakeUp_.notify_all();
  if (worker_.joinable()) {
    worker_.join();
  }
  Release();
}

bool TaskQueue::IsStopping() {
  std::lock_guard lock(mutex_);
  return stop_;
}

void TaskQueue::WorkerLoop() {
  for (;;) {
    Task task;
    bool taken = false;
    {
      std::unique_lock lock(mutex_);
      wakeUp_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (!queue_.empty()) {
        task = std::move(queue_.front());
        queue_.pop_front();
        taken = true;
      }
    }
    // The mutex is never held while a task runs, so a task may post further work. Every task
    // queued before the stop runs: Stop drains the queue.
    if (taken && task) {
      try {
        task();
      } catch (const std::exception&) {
        // A failing task is abandoned; each task reports its own user-visible errors.
      }
    }
    {
      std::lock_guard lock(mutex_);
      if (stop_ && queue_.empty()) {
        return;
      }
    }
  }
}
