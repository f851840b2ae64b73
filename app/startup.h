#pragma once
// The process entry's sequence: identity, the task queue, the skin, the main window's modal run
// and the teardown in a fixed order, ending in the process exit code.
#include <functional>
#include <string>
#include <string_view>

namespace kit {
class Application;
}

namespace app {

inline constexpr int kExitOk = 0;
inline constexpr int kExitLayoutFailed = 1;
inline constexpr int kExitNoFingerprint = 2;
inline constexpr int kExitNoUserId = 3;

// Where start-up takes what it reads from the machine; tests replace single pieces.
struct StartupSources {
  std::function<std::string()> fingerprint;             // the machine fingerprint string
  std::function<std::string(std::string_view)> userId;  // the user id of a fingerprint
  std::function<std::string()> modulePath;              // the executable's full path
  std::function<std::string()> skinArchive;             // the embedded skin ZIP, or empty
  // The user's settings folder (what the last run remembered); none: nothing is remembered.
  std::function<std::string()> settingsFolder;
  // Called once the main window exists, before its modal run (tests drive the window from here).
  std::function<void()> onMainWindowCreated;
  // Called once the main window's run has ended and the UI thread takes no more work, while the
  // window still exists (tests end their own threads that look at it here).
  std::function<void()> onMainWindowRunEnded;

  static StartupSources ForThisMachine();
};

// Runs the client and returns the process exit code. `application` must exist already: on this
// system even the start-up boxes need the GUI application object.
int RunClient(kit::Application& application, const StartupSources& sources);

}  // namespace app
