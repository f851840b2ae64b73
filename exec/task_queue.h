#pragma once
// One worker thread that runs posted tasks strictly one after another in posting order. It
// carries the store requests a user action starts, so the UI thread never waits on the network.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "exec/singleton.h"

class TaskQueue : public Util::Singleton<TaskQueue> {
 public:
  using Task = std::function<void()>;

  TaskQueue();
  ~TaskQueue() override;

  // Appends the task; after Stop the task is destroyed unrun and nothing is reported.
  void Post(Task task);

  // Sets the stop flag, lets the worker run every entry already queued, joins it and releases
  // the singleton. Called once, from the main thread, at exit.
  void Stop();

  // True once Stop has begun (any thread): from then on Post drops its task.
  bool IsStopping();

 private:
  friend class Util::Singleton<TaskQueue>;

  void WorkerLoop();

  bool stop_ = false;
  std::mutex mutex_;
  std::condition_variable wakeUp_;
  std::deque<Task> queue_;
  std::thread worker_;
};
