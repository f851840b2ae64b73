#pragma once
// One running copy of the program per user. The first start claims it and is told when a later
// start asks it to show itself; a later start hands that request over and ends. The claim is a
// hold the system drops with the process, so a copy that crashed stops no later start.
//
// Linux: an flock(2) hold on "NAME.lock" and a local stream socket "NAME.sock" the first copy
// listens on, both in the user's runtime folder: $XDG_RUNTIME_DIR when it is a folder of the
// user's own that nobody else may enter, else /tmp/NAME-UID, made so (0700) and checked the same
// way; where neither is safe there is no claim and every start runs. A request is one fixed word
// from a peer of the same user; whatever else a connection sends is dropped, so nothing a peer
// says can do more than raise the window.
// Windows: a named mutex in the session's namespace ("Local\NAME"); a later start finds the first
// copy's window by its class and title, restores it and brings it to the front itself (a program
// just started by the user may take the foreground; the first copy may not).
//
// Threads: construction, IsFirst, AskFirstToShow and destruction on one thread (start-up's);
// the listener's onShow runs on a thread of the claim's own, never after the destructor returns.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class SingleInstance {
 public:
  struct Names {
    std::string name;            // the claim's name, e.g. "tarnwick"
    std::u16string windowClass;  // Windows: the first copy's main window
    std::u16string windowTitle;
  };
  // Tries to claim the program for this user; `runtimeFolder` overrides where (tests), empty:
  // the user's runtime folder as above.
  explicit SingleInstance(Names names, std::string runtimeFolder = {});
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when this process holds the claim, or when no claim can be made (every start runs).
  bool IsFirst() const;
  // The first copy: `onShow` is called once for each later start that asks. Call once.
  void Listen(std::function<void()> onShow);
  // A later copy: asks the first to show itself. False when it could not be reached before
  // `deadline` (it may still be starting up, or be ending).
  bool AskFirstToShow(std::chrono::milliseconds deadline);

  // Linux: the folder the claim lives in for this user ("" when no safe one); for tests.
  static std::string RuntimeFolderFor(const std::string& name);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
