#pragma once
// Runs the real main window against the demo store on Qt's offscreen platform: the skin built
// by the project, the kit's recording seams for boxes, the shell and the folder browser, and a
// fresh save folder per test.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/frame_wnd.h"
#include "kit/kit.h"
#include "tests/support/client_scenario.h"
#include "tests/support/demo_store.h"

namespace apptest {

// The product document and the scenario the window tests buy from.
using testsupport::TestProduct;
using testsupport::TestScenario;

// The skin archive the build packs.
std::string SkinArchive();

bool PumpUntil(const std::function<bool()>& done, int maxMs = 15000);
void Pump(int ms);

class FrameHarness {
 public:
  struct Options {
    nlohmann::json scenario = TestScenario();
    std::string fingerprint = "Test CPU Family 6 Model 158 Stepping 10 BFEBFBFF Unknown... 0 ";
    std::string storeUrl;  // empty: the started demo store
    bool startStore = true;
    std::function<void(CFrameWnd&)> configure;  // before the window is created
    // After the store has started and before the window asks it anything.
    std::function<void(testsupport::DemoStore&)> prepareStore;
    // Closes every order history window as soon as it runs (the automatic opening after the
    // product arrives would otherwise hold the test inside its modal run).
    bool closeHistoryWindows = false;
  };

  FrameHarness();
  explicit FrameHarness(Options options);
  ~FrameHarness();

  CFrameWnd& Frame() { return *frame_; }
  testsupport::DemoStore& Store() { return *store_; }
  kit::RecordingPresenter& Boxes() { return *boxes_; }
  kit::RecordingShellOpener& Opener() { return *opener_; }
  kit::ScriptedFolderBrowser& Browser() { return *browser_; }
  const std::filesystem::path& SaveDir() const { return saveDir_; }
  std::string UserId() const;
  std::vector<int> Exits() const { return *exits_; }

  kit::Control* Find(std::u16string_view name) {
    return frame_->GetPaintManager().FindControl(name);
  }
  std::u16string Text(std::u16string_view name);
  int TabOf(std::u16string_view name);
  // Sends a click notification from the named control, as the kit does for a mouse click.
  void Click(std::u16string_view name);
  void Click(kit::Control* control);
  // Waits until the product page is shown.
  bool WaitForProductPage();
  // The requests the store has received on a path that starts with `prefix`.
  int RequestCount(const std::string& prefix);

 private:
  std::unique_ptr<testsupport::DemoStore> store_;
  std::shared_ptr<kit::RecordingPresenter> boxes_;
  std::shared_ptr<kit::RecordingShellOpener> opener_;
  std::shared_ptr<kit::ScriptedFolderBrowser> browser_;
  std::shared_ptr<std::vector<int>> exits_ = std::make_shared<std::vector<int>>();
  std::filesystem::path saveDir_;
  CFrameWnd* frame_ = nullptr;
  std::atomic<bool> stopCloser_{false};
  std::thread historyCloser_;
};

}  // namespace apptest
