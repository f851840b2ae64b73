#include "kit/ui_dispatcher.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "kit/application.h"

namespace kit {
namespace {

struct Waiter {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool result = false;
  void Finish(bool ok) {
    {
      std::lock_guard lock(mutex);
      finished = true;
      result = ok;
    }
    done.notify_all();
  }
};

struct Job {
  std::function<void()> fn;
  std::shared_ptr<Waiter> waiter;
};

}  // namespace

struct UiDispatcher::State {
  std::mutex mutex;
  std::deque<Job> jobs;
  bool closed = true;
  QObject* receiver = nullptr;  // lives on the UI thread; the queued calls target it
  const WindowImplBase* tiedWindow = nullptr;
};

UiDispatcher& UiDispatcher::Instance() {
  static UiDispatcher dispatcher;
  return dispatcher;
}

UiDispatcher::UiDispatcher() : state_(std::make_shared<State>()) {}

UiDispatcher::~UiDispatcher() = default;

bool UiDispatcher::Post(std::function<void()> fn) {
  if (!fn) return false;
  std::lock_guard lock(state_->mutex);
  if (state_->closed || !state_->receiver) return false;
  state_->jobs.push_back(Job{std::move(fn), nullptr});
  // One queued call per job: the calls run in posting order and each runs what is queued.
  QMetaObject::invokeMethod(
      state_->receiver, [this] { RunPending(); }, Qt::QueuedConnection);
  return true;
}

bool UiDispatcher::Invoke(std::function<void()> fn) {
  if (!fn) return false;
  if (Application::IsUiThread()) {
    {
      std::lock_guard lock(state_->mutex);
      if (state_->closed) return false;
    }
    // Work queued earlier by other threads runs first, so the order seen stays the posting order.
    RunPending();
    fn();
    return true;
  }
  auto waiter = std::make_shared<Waiter>();
  {
    std::lock_guard lock(state_->mutex);
    if (state_->closed || !state_->receiver) return false;
    state_->jobs.push_back(Job{std::move(fn), waiter});
    QMetaObject::invokeMethod(
        state_->receiver, [this] { RunPending(); }, Qt::QueuedConnection);
  }
  std::unique_lock lock(waiter->mutex);
  waiter->done.wait(lock, [&] { return waiter->finished; });
  return waiter->result;
}

void UiDispatcher::RunPending() {
  for (;;) {
    Job job;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->closed || state_->jobs.empty()) return;
      job = std::move(state_->jobs.front());
      state_->jobs.pop_front();
    }
    bool ok = true;
    try {
      job.fn();
    } catch (...) {
      ok = false;  // a failing hand-off must not take the UI thread down
    }
    if (job.waiter) job.waiter->Finish(ok);
  }
}

void UiDispatcher::TieToModalRun(const WindowImplBase* window) {
  std::lock_guard lock(state_->mutex);
  state_->tiedWindow = window;
}

void UiDispatcher::OnModalRunEnded(const WindowImplBase* window) {
  bool matches;
  {
    std::lock_guard lock(state_->mutex);
    matches = window && state_->tiedWindow == window;
  }
  if (matches) Shutdown();
}

void UiDispatcher::Shutdown() {
  std::deque<Job> dropped;
  QObject* receiver = nullptr;
  {
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
    state_->tiedWindow = nullptr;
    dropped.swap(state_->jobs);
    if (Application::IsUiThread()) {
      receiver = state_->receiver;
      state_->receiver = nullptr;
    }
  }
  for (Job& job : dropped)
    if (job.waiter) job.waiter->Finish(false);
  delete receiver;  // pending queued calls to it are discarded with it
}

bool UiDispatcher::IsShutDown() const {
  std::lock_guard lock(state_->mutex);
  return state_->closed;
}

void UiDispatcher::Restart() {
  std::lock_guard lock(state_->mutex);
  if (!state_->receiver && QCoreApplication::instance()) {
    state_->receiver = new QObject;
    state_->receiver->moveToThread(QCoreApplication::instance()->thread());
  }
  state_->closed = state_->receiver == nullptr;
}

}  // namespace kit
