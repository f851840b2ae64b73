#pragma once
// Hands work from any thread to the user interface thread.
//
// Post keeps the order of the calls one thread makes. Invoke waits until the work has run and
// returns true, or returns false ("not done") when the dispatcher stopped taking work: after the
// modal run of the window it is tied to has ended, or after Shutdown(). Stopping releases every
// waiter at once, so a thread joined by the UI thread never waits on a loop that no longer runs.
//
// Post and Invoke hold the queue's lock only to append and wake the UI thread at most once per
// drain, so a transfer thread at a low priority never holds a lock the UI thread waits for.
#include <functional>
#include <memory>

namespace kit {

class WindowImplBase;

class UiDispatcher {
 public:
  // The process-wide dispatcher; created with the Application.
  static UiDispatcher& Instance();

  // False when the dispatcher no longer takes work (the function is then dropped).
  bool Post(std::function<void()> fn);
  // On the UI thread the function runs at once.
  bool Invoke(std::function<void()> fn);

  // Stop taking work when `window`'s modal run ends (the main window).
  void TieToModalRun(const WindowImplBase* window);
  // Stop taking work now; queued work is dropped and every waiter gets false.
  void Shutdown();
  bool IsShutDown() const;
  // Takes work again (tests, a new run).
  void Restart();

  // ---- kit internals ----
  void OnModalRunEnded(const WindowImplBase* window);
  // Runs the queued work now (UI thread).
  void RunPending();

  UiDispatcher();
  ~UiDispatcher();
  UiDispatcher(const UiDispatcher&) = delete;
  UiDispatcher& operator=(const UiDispatcher&) = delete;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace kit
