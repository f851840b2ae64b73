#pragma once
// The kit's process-wide object: owns the backend (and with it the system's application object),
// the skin archive held in memory and the fatal-exit path. Create exactly one, on the main thread,
// before any window; it does not run an event loop of its own (modal runs drive the loop).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// The class of every native window the kit makes where windows have classes (Windows): another
// process of the program finds the running copy's window by it and its title.
inline constexpr char16_t kNativeWindowClass[] = u"TarnwickKitWindow";

class Application {
 public:
  Application(int& argc, char** argv);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  static Application* Instance();

  // The skin archive (ZIP bytes); every layout and image is read from this copy.
  // False when the bytes are not a readable ZIP archive (the previous skin is then dropped).
  bool SetSkinZip(std::string_view zipBytes);
  bool HasSkin() const;
  // Changes with every SetSkinZip: what was read from the skin before may be kept until then.
  std::uint64_t SkinGeneration() const;
  // The embedded skin resource (ZIPRES 131); empty when the program has none.
  static std::string LoadEmbeddedSkin();

  // Reads one file of the skin ("ReleaseDlg.xml", "Common/bk.png"; "\" accepted as separator).
  std::optional<std::string> ReadSkinFile(std::string_view path) const;

  // Called with the exit code when the kit must end the process (a window's layout could not
  // be built: code 1). The default ends the process; tests install a recorder.
  void SetFatalExitHandler(std::function<void(int)> handler);
  void FatalExit(int code);

  // Runs pending events once (tests, start-up without a loop).
  static void ProcessEvents();
  // True on the thread that created the Application.
  static bool IsUiThread();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kit
