// tarnwick-walkthrough: runs the client with the same start-up as `tarnwick` and walks a
// purchase (or the download of an earlier order) through it automatically, capturing each page.
// The demo uses it on machines without a person in front of them, the end-to-end test to check
// the whole program.
//
//   tarnwick-walkthrough --out DIR [--save DIR] [--history] [--no-pause] [--timeout SECONDS]
//                        [--empty-fingerprint] [--empty-user-id] [--skin FILE]
//                        [--stop-at-product] [--measure-ui FILE] [--no-capture] [--keyboard]
//                        [--stop-at-list] [--no-exit-leak-check]
//
// --keyboard walks with key presses only: Tab to each control, Enter to press it, Down in the
// version combo (to another version), as someone who cannot use a mouse would.
//
// For the benchmarks (bench/): --no-capture takes no screenshots; --stop-at-product ends the walk
// as soon as the product page is shown, prints "product-page-ms N" (time since the process started)
// and exits 0, taking no screenshots; --stop-at-list waits a second after the paid order's
// download page shows its list, prints "list-rows N", presses "开始下载" and ends the walk a second
// later without waiting for the files. --measure-ui FILE
// records how late the UI thread runs a no-op posted every 10 ms during the walk and writes the
// longest and the 99th-percentile delay to FILE at the end, also when the client ends the process
// itself; screenshots are then not taken either. When the client ends itself after the
// end-of-downloads box, "download-ms N" gives the time since "开始下载" was pressed.
//
// In a sanitizer build the walk looks for leaks when the client ends the process itself (which
// skips the normal check at exit); --no-exit-leak-check leaves that out. The leak checker stops
// every thread to look at it, and with the dozens of transfer workers of a long order still up
// its tracer now and then crashes ("Tracer caught signal 11", a fault of the checker, not a
// finding); the walks of short orders keep the check.
//
// Exit code: the client's own (0, 1, 2, 3), or 4 when a step of the walk did not happen.
#include <cmath>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/frame_wnd.h"
#include "app/startup.h"
#include "download/save_folder.h"
#include "kit/kit.h"
#include "platform/os.h"
#include "platform/text.h"
#include "tools/walkthrough/driver.h"
#include "tools/walkthrough/measure.h"

namespace {

// Answers every box as a person reading it would (OK, and Yes to a question), writing it down.
class LoggingPresenter : public kit::MessageBoxPresenter {
 public:
  explicit LoggingPresenter(const std::string& path) : out_(path) {}
  kit::MessageResult Present(const kit::MessageBoxRequest& request) override {
    std::lock_guard lock(mutex_);
    out_ << platform::ToUtf8(request.caption) << " | " << platform::ToUtf8(request.text)
         << std::endl;
    std::cout << "box: " << platform::ToUtf8(request.caption) << " | "
              << platform::ToUtf8(request.text) << std::endl;
    return request.buttons == kit::MessageButtons::YesNo ? kit::MessageResult::Yes
                                                         : kit::MessageResult::Ok;
  }

 private:
  std::mutex mutex_;
  std::ofstream out_;
};

// Writes down what the client hands to the desktop instead of opening it.
class LoggingOpener : public kit::ShellOpener {
 public:
  explicit LoggingOpener(const std::string& path) : path_(path) {}
  bool Open(const std::u16string& target) override {
    std::ofstream(path_, std::ios::app) << platform::ToUtf8(target) << std::endl;
    return true;
  }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::filesystem::path PathFromUtf8(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace

int main(int argc, char** argv) {
  walkthrough::MillisecondsSinceProcessStart();  // fixes the fallback's origin early
  walkthrough::DriverOptions options;
  std::string measureUiFile;
  // The save folder in UTF-8 (it may be a buyer's "我的 游戏"; Windows' argv would hold it in the
  // ANSI code page).
  const std::vector<std::string> utf8Arguments = platform::ProgramArguments(argc, argv);
  std::string saveDir;
  std::string skinFile;
  bool emptyFingerprint = false;
  bool emptyUserId = false;
  bool exitLeakCheck = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (arg == "--out")
      options.outDir = next();
    else if (arg == "--save" && i + 1 < argc)
      saveDir = utf8Arguments[static_cast<std::size_t>(++i)];
    else if (arg == "--history")
      options.fromHistory = true;
    else if (arg == "--no-pause")
      options.pauseAndContinue = false;
    else if (arg == "--timeout")
      options.timeout = std::chrono::seconds(std::atoi(next().c_str()));
    else if (arg == "--empty-fingerprint")
      emptyFingerprint = true;
    else if (arg == "--empty-user-id")
      emptyUserId = true;
    else if (arg == "--skin")
      skinFile = next();
    else if (arg == "--stop-at-product")
      options.stopAtProduct = true;
    else if (arg == "--measure-ui")
      measureUiFile = next();
    else if (arg == "--no-capture")
      options.capture = false;
    else if (arg == "--keyboard")
      options.keyboardOnly = true;
    else if (arg == "--stop-at-list")
      options.stopAtList = true;
    else if (arg == "--no-exit-leak-check")
      exitLeakCheck = false;
  }
  if (options.outDir.empty()) {
    std::cerr << "usage: tarnwick-walkthrough --out DIR [--save DIR] [--history] [--no-pause]\n";
    return 64;
  }
  if (options.stopAtProduct || !measureUiFile.empty()) options.capture = false;
  std::filesystem::create_directories(options.outDir);
  const std::filesystem::path savePath =
      saveDir.empty() ? std::filesystem::path(options.outDir) / "downloads" : PathFromUtf8(saveDir);
  std::filesystem::create_directories(savePath);

  kit::Application application(argc, argv);
  kit::SetMessageBoxPresenter(std::make_shared<LoggingPresenter>(options.outDir + "/boxes.txt"));
  kit::SetShellOpener(std::make_shared<LoggingOpener>(options.outDir + "/opened.txt"));

  app::StartupSources sources = app::StartupSources::ForThisMachine();
  if (emptyFingerprint) sources.fingerprint = [] { return std::string(); };
  if (emptyUserId) sources.userId = [](std::string_view) { return std::string(); };
  if (!skinFile.empty()) sources.skinArchive = [skinFile] { return ReadFile(skinFile); };

  walkthrough::UiTicker uiTicker;
  std::unique_ptr<walkthrough::Driver> driver;
  auto writeUiReport = [&] {
    if (measureUiFile.empty()) return;
    uiTicker.Stop();
    const double downloadFrom = driver ? driver->DownloadPressedAt() : -1;
    const double paidFrom = driver ? driver->PaidAt() : -1;
    const double until = driver ? driver->MeasuredUntil() : -1;
    if (!uiTicker.WriteReport(measureUiFile, downloadFrom, paidFrom, until) ||
        !uiTicker.WriteLateTicks(measureUiFile + ".late"))
      std::cerr << "cannot write " << measureUiFile << "\n";
  };

  std::thread driverThread;
  bool walked = false;
  sources.onMainWindowCreated = [&] {
    CFrameWnd& frame = CFrameWnd::Instance();
    const std::u8string folder = std::filesystem::absolute(savePath).u8string();
    download::SetSaveFolder(std::string(folder.begin(), folder.end()));
    frame.UpdateFreeSpace();
    driver = std::make_unique<walkthrough::Driver>(frame, options);
    walkthrough::Driver* walker = driver.get();
    const std::string outDir = options.outDir;
    frame.SetProcessExit([walker, &frame, outDir, &writeUiReport, exitLeakCheck](int code) {
      // The program ends here at once, right after the end-of-downloads box; the last page is
      // captured first (after the UI figures, which must not count the capture).
      if (walker->DownloadPressedAt() >= 0) {
        std::cout << "download-ms "
                  << std::lround(walkthrough::MillisecondsSinceProcessStart() -
                                 walker->DownloadPressedAt())
                  << std::endl;
      }
      writeUiReport();
      kit::UiDispatcher::Instance().Invoke([&] { frame.RenderToPng(outDir + "/8-finished.png"); });
      walker->Log("the client ended itself with exit code " + std::to_string(code));
#if defined(__SANITIZE_ADDRESS__)
      // The client ends without unwinding; look for leaks now, while everything still in use
      // is reachable (a report lands in the output, which the end-to-end test checks).
      if (exitLeakCheck) __lsan_do_recoverable_leak_check();
#else
      (void)exitLeakCheck;
#endif
      std::cout.flush();
      std::_Exit(code);
    });
    if (!measureUiFile.empty()) {
      // Ticks start once the UI thread runs its loop, so the window's creation is not counted.
      kit::UiDispatcher::Instance().Post([&uiTicker] { uiTicker.Start(); });
    }
    const bool stopAtProduct = options.stopAtProduct;
    const bool stopEarly = options.stopAtProduct || options.stopAtList;
    driverThread = std::thread([walker, &frame, &walked, stopAtProduct, stopEarly] {
      walked = walker->Run();
      if (walked && stopAtProduct) {
        std::cout << "product-page-ms " << std::lround(walkthrough::MillisecondsSinceProcessStart())
                  << std::endl;
      }
      if (!walked || stopEarly) frame.PostMessage(kit::kWmClose);
    });
    if (options.capture) {
      // Before the window's run, so usually the loading page. The capture runs the events posted
      // so far: a fast store's product, and for a returning user the history window's modal run,
      // may come in it. The driver already runs, so it finds and answers that window; started
      // after the capture, it would wait for a capture that waits for it.
      frame.RenderToPng(outDir + "/1-loading.png");
    }
  };
  // However the client's run ended (the end of all files, a failure box, a fatal box, a close),
  // the driver is done with the window before the window goes: the dispatcher has stopped, so
  // every look it still takes returns at once.
  sources.onMainWindowRunEnded = [&] {
    if (driverThread.joinable()) driverThread.join();
  };

  const int exitCode = app::RunClient(application, sources);
  if (driverThread.joinable()) driverThread.join();
  writeUiReport();
  if (exitCode != app::kExitOk) return exitCode;
  return driver && !walked ? 4 : exitCode;
}
