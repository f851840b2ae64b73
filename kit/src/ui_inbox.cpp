#include "ui_inbox.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <deque>
#include <mutex>
#include <vector>

namespace kit::detail {
namespace {

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

struct UiInbox::Core {
  mutable std::mutex mutex;
  std::deque<UiWork> queue;
  bool open = false;
  bool wakePending = false;
  // Lives on the UI thread and receives the wake-ups. Shared so that a pusher that posts after
  // releasing the lock still holds it alive; the last owner deletes it on the UI thread's loop.
  std::shared_ptr<QObject> receiver;

  // Under `mutex`: marks a wake-up in flight and returns the receiver to post it to, or null when
  // one is in flight already or there is nothing to wake for.
  std::shared_ptr<QObject> ClaimWake() {
    if (!open || queue.empty() || wakePending || !receiver) return nullptr;
    wakePending = true;
    return receiver;
  }
};

namespace {

class WakeReceiver : public QObject {
 public:
  explicit WakeReceiver(std::weak_ptr<UiInbox::Core> core) : core_(std::move(core)) {}

  bool event(QEvent* event) override;

 private:
  std::weak_ptr<UiInbox::Core> core_;
};

void PostWake(const std::shared_ptr<QObject>& receiver) {
  if (receiver) QCoreApplication::postEvent(receiver.get(), new QEvent(kWakeEvent));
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

bool WakeReceiver::event(QEvent* event) {
  if (event->type() != kWakeEvent) return QObject::event(event);
  if (std::shared_ptr<UiInbox::Core> core = core_.lock()) DrainCore(core);
  return true;
}

}  // namespace

UiInbox::UiInbox() : core_(std::make_shared<Core>()) {}

UiInbox::~UiInbox() { Close(); }

bool UiInbox::Push(UiWork work) {
  if (!work) return false;
  std::shared_ptr<QObject> wake;
  {
    std::lock_guard lock(core_->mutex);
    if (!core_->open) return false;
    core_->queue.push_back(std::move(work));
    wake = core_->ClaimWake();
  }
  PostWake(wake);
  return true;
}

void UiInbox::Drain() { DrainCore(core_); }

void UiInbox::Open() {
  QCoreApplication* app = QCoreApplication::instance();
  std::lock_guard lock(core_->mutex);
  if (!core_->receiver && app) {
    auto* receiver = new WakeReceiver(core_);
    receiver->moveToThread(app->thread());
    // Deleted later, on the UI thread's loop: the last owner may be a pusher on another thread,
    // or the drain that runs inside the receiver's own event.
    core_->receiver = std::shared_ptr<QObject>(receiver, [](QObject* object) {
      if (QCoreApplication::instance()) {
        object->deleteLater();
      } else {
        delete object;  // no loop is left to run it
      }
    });
  }
  core_->open = core_->receiver != nullptr;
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

int UiInbox::WakeEventType() { return kWakeEvent; }

bool UiInbox::IsOpen() const {
  std::lock_guard lock(core_->mutex);
  return core_->open;
}

void UiInbox::BeforeNestedRun() {
  std::vector<std::shared_ptr<QObject>> wakes;
  for (const std::weak_ptr<Core>& weak : g_draining) {
    std::shared_ptr<Core> core = weak.lock();
    if (!core) continue;
    std::lock_guard lock(core->mutex);
    // A wake-up in flight was posted after the outer drain began and reaches the nested loop;
    // without one, the work queued behind the running piece would wait for the nested run's end.
    if (std::shared_ptr<QObject> wake = core->ClaimWake()) wakes.push_back(std::move(wake));
  }
  for (const std::shared_ptr<QObject>& wake : wakes) PostWake(wake);
}

}  // namespace kit::detail
