#include "kit/ui_dispatcher.h"

#include <condition_variable>
#include <mutex>

#include "kit/application.h"
#include "ui_inbox.h"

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

// Runs `fn` when `run`; a failing hand-off must not take the UI thread down. False when it did not
// run to its end.
bool RunGuarded(const std::function<void()>& fn, bool run) {
  if (!run) return false;
  try {
    fn();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

struct UiDispatcher::State {
  detail::UiInbox inbox;
  std::mutex tieMutex;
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
  return state_->inbox.Push([fn = std::move(fn)](bool run) { RunGuarded(fn, run); });
}

bool UiDispatcher::Invoke(std::function<void()> fn) {
  if (!fn) return false;
  if (Application::IsUiThread()) {
    if (!state_->inbox.IsOpen()) return false;
    // Work queued earlier by other threads runs first, so the order seen stays the posting order.
    state_->inbox.Drain();
    fn();
    return true;
  }
  auto waiter = std::make_shared<Waiter>();
  const bool queued = state_->inbox.Push(
      [fn = std::move(fn), waiter](bool run) { waiter->Finish(RunGuarded(fn, run)); });
  if (!queued) return false;
  std::unique_lock lock(waiter->mutex);
  waiter->done.wait(lock, [&] { return waiter->finished; });
  return waiter->result;
}

void UiDispatcher::RunPending() { state_->inbox.Drain(); }

void UiDispatcher::TieToModalRun(const WindowImplBase* window) {
  std::lock_guard lock(state_->tieMutex);
  state_->tiedWindow = window;
}

void UiDispatcher::OnModalRunEnded(const WindowImplBase* window) {
  bool matches;
  {
    std::lock_guard lock(state_->tieMutex);
    matches = window && state_->tiedWindow == window;
  }
  if (matches) Shutdown();
}

void UiDispatcher::Shutdown() {
  {
    std::lock_guard lock(state_->tieMutex);
    state_->tiedWindow = nullptr;
  }
  state_->inbox.Close();  // every waiter is released with "not done"
}

bool UiDispatcher::IsShutDown() const { return !state_->inbox.IsOpen(); }

void UiDispatcher::Restart() { state_->inbox.Open(); }

}  // namespace kit
