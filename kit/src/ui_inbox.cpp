#include "ui_inbox.h"

#include <deque>
#include <mutex>
#include <vector>

#include "backend.h"

namespace kit::detail {

struct UiInbox::Core {
  mutable std::mutex mutex;
  std::deque<UiWork> queue;
  bool open = false;
  bool wakePending = false;
  // Wakes the UI thread. Shared so that a pusher that wakes after releasing the lock still holds
  // it alive.
  std::shared_ptr<Waker> waker;

  // Under `mutex`: marks a wake-up in flight and returns the waker to call, or null when one is
  // in flight already or there is nothing to wake for.
  std::shared_ptr<Waker> ClaimWake() {
    if (!open || queue.empty() || wakePending || !waker) return nullptr;
    wakePending = true;
    return waker;
  }
};

namespace {

void WakeWith(const std::shared_ptr<Waker>& waker) {
  if (waker) waker->Wake();
}

// The inboxes whose drain is running on the UI thread, innermost last.
thread_local std::vector<std::weak_ptr<UiInbox::Core>> g_draining;

void DrainCore(const std::shared_ptr<UiInbox::Core>& core) {
  {
    std::lock_guard lock(core->mutex);
    core->wakePending = false;
  }
  g_draining.push_back(core);
  for (;;) {
    UiWork work;
    {
      std::lock_guard lock(core->mutex);
      if (!core->open || core->queue.empty()) break;
      work = std::move(core->queue.front());
      core->queue.pop_front();
    }
    work(true);
  }
  g_draining.pop_back();
}

}  // namespace

UiInbox::UiInbox() : core_(std::make_shared<Core>()) {}

UiInbox::~UiInbox() { Close(); }

bool UiInbox::Push(UiWork work) {
  if (!work) return false;
  std::shared_ptr<Waker> wake;
  {
    std::lock_guard lock(core_->mutex);
    if (!core_->open) return false;
    core_->queue.push_back(std::move(work));
    wake = core_->ClaimWake();
  }
  WakeWith(wake);
  return true;
}

void UiInbox::Drain() { DrainCore(core_); }

void UiInbox::Open() {
  Backend* backend = Backend::Get();
  std::lock_guard lock(core_->mutex);
  if (!core_->waker && backend) {
    std::weak_ptr<Core> weak = core_;
    core_->waker = backend->CreateWaker([weak] {
      if (std::shared_ptr<Core> core = weak.lock()) DrainCore(core);
    });
  }
  core_->open = core_->waker != nullptr;
}

void UiInbox::Close() {
  std::deque<UiWork> dropped;
  {
    std::lock_guard lock(core_->mutex);
    core_->open = false;
    // A wake-up in flight may be dropped with the loop's events from here on (a loop torn down):
    // the first push after reopening must post one of its own.
    core_->wakePending = false;
    dropped.swap(core_->queue);
  }
  for (UiWork& work : dropped) work(false);
}

bool UiInbox::IsOpen() const {
  std::lock_guard lock(core_->mutex);
  return core_->open;
}

void UiInbox::BeforeNestedRun() {
  std::vector<std::shared_ptr<Waker>> wakes;
  for (const std::weak_ptr<Core>& weak : g_draining) {
    std::shared_ptr<Core> core = weak.lock();
    if (!core) continue;
    std::lock_guard lock(core->mutex);
    // A wake-up in flight was posted after the outer drain began and reaches the nested loop;
    // without one, the work queued behind the running piece would wait for the nested run's end.
    if (std::shared_ptr<Waker> wake = core->ClaimWake()) wakes.push_back(std::move(wake));
  }
  for (const std::shared_ptr<Waker>& wake : wakes) WakeWith(wake);
}

}  // namespace kit::detail
