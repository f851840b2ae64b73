#pragma once
// A queue of work for the UI thread with at most one wake-up of the UI thread in flight.
//
// Pushing takes the queue's lock only to append; the wake-up is posted after the lock is released,
// and only when none is in flight already, so a thread that pushes from a low priority never holds
// a lock the UI thread waits on, and a burst of pushes costs one wake-up, not one event each.
// The drain clears the in-flight flag before it takes the first piece of work: anything pushed
// after that point posts a fresh wake-up, so no work is ever left without one.
//
// A piece of work that runs a nested event loop (a modal window, a message box) would keep the
// flag set for as long as the loop runs and starve the work queued behind it; the kit's nested
// runs call BeforeNestedRun, which hands every queue that is draining a new wake-up.
//
// The dispatcher has one inbox; each window has one for its posted messages. Work of different
// inboxes keeps its order within each inbox only.
//
// Threads: Push and Close run on any thread; Drain, Open and BeforeNestedRun on the UI thread.
#include <functional>
#include <memory>

namespace kit::detail {

// `run` is false when the inbox closed before the work ran: the work then only releases what
// waits on it.
using UiWork = std::function<void(bool run)>;

class UiInbox {
 public:
  UiInbox();
  ~UiInbox();  // closes
  UiInbox(const UiInbox&) = delete;
  UiInbox& operator=(const UiInbox&) = delete;

  // False (and the work dropped without a call) when the inbox is closed.
  bool Push(UiWork work);
  // Runs the queued work in order until the queue is empty or the inbox closes.
  void Drain();
  // Takes work (again); stays closed where there is no UI thread to wake yet.
  void Open();
  // Stops taking work; queued work is called with false, outside the lock.
  void Close();
  bool IsOpen() const;

  static void BeforeNestedRun();

  struct Core;  // the queue and its wake-up, shared with the receiver of the wake-ups

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace kit::detail
