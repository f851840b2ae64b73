/*
 * Runs the program's main window inside a test, with an optional demo store, recorders for message
 * boxes and shell openings, a scripted folder browser and a temporary save folder. The constructor
 * fills process-wide state first and creates the window last; the destructor ends the helper
 * thread, the window and the queue in a fixed order. Since that state is global, two harnesses
 * alive at once would overwrite each other's. Tests act through Click and wait through PumpUntil,
 * which processes UI events on the calling thread.
 */
#include "tests/app/frame_harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "download/save_folder.h"
#include "exec/task_queue.h"
#include "identity/identity.h"
#include "pages/client_values.h"

namespace apptest {

std::string SkinArchive() {
  // A file that cannot be opened gives an empty string here, not an error.
  std::ifstream in(TARNWICK_SKIN_ZIP, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool PumpUntil(const std::function<bool()>& done, int maxMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
  // The condition is asked before the clock, so one that already holds succeeds even with maxMs 0,
  // without processing an event.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    kit::Application::ProcessEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void Pump(int ms) {
  // The condition never holds, so the events are pumped for the whole time and the false result
  // means nothing.
  PumpUntil([] { return false; }, ms);
}

FrameHarness::FrameHarness() : FrameHarness(Options{}) {}

FrameHarness::FrameHarness(Options options)
    : boxes_(std::make_shared<kit::RecordingPresenter>()),
      opener_(std::make_shared<kit::RecordingShellOpener>()),
      browser_(std::make_shared<kit::ScriptedFolderBrowser>()) {
  if (options.startStore) {
    store_ = testsupport::DemoStore::Start(options.scenario);
    // LoadStoreSettings reads these variables, so they are set before the frame is touched; the 1
    // overwrites what an earlier harness left.
    setenv("TARNWICK_STORE_URL", store_->BaseUrl().c_str(), 1);
    setenv("TARNWICK_STORE_CA", store_->CaFile().c_str(), 1);
    if (options.prepareStore) options.prepareStore(*store_);
  }
  // Comes after the demo store's block so that an explicit URL wins when both are given.
  if (!options.storeUrl.empty()) {
    setenv("TARNWICK_STORE_URL", options.storeUrl.c_str(), 1);
  }
  kit::SetMessageBoxPresenter(boxes_);
  kit::SetShellOpener(opener_);
  kit::SetFolderBrowser(browser_);

  // The process id keeps parallel test processes apart, the clock count successive harnesses in
  // one process.
  saveDir_ = std::filesystem::temp_directory_path() /
             ("tarnwick-app-" + std::to_string(::getpid()) + "-" +
              std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(saveDir_);
  download::SetSaveFolder(saveDir_.string());

  pages::ClientValues client;
  client.fingerprint = options.fingerprint;
  client.userId = identity::MakeUserId(options.fingerprint);
  client.channel = "main";
  pages::SetClient(client);

  kit::Application::Instance()->SetSkinZip(SkinArchive());
  kit::UiDispatcher::Instance().Restart();
  TaskQueue::Instance();
  frame_ = &CFrameWnd::Instance();
  frame_->SetPollInterval(std::chrono::milliseconds(20));
  // The callback captures this copy instead of the harness, so it does not depend on `this`.
  auto exits = exits_;
  frame_->SetProcessExit([exits](int code) { exits->push_back(code); });
  if (options.configure) options.configure(*frame_);
  if (options.closeHistoryWindows) {
    // Started before Create, so a history window opened during that call is covered too. The
    // thread touches no window itself; it posts the close to the dispatcher every 30 ms.
    historyCloser_ = std::thread([this] {
      while (!stopCloser_.load()) {
        kit::UiDispatcher::Instance().Post([this] {
          if (frame_ != nullptr) {
            if (kit::WindowImplBase* history = frame_->HistoryWindow()) history->Close();
          }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
      }
    });
  }
  frame_->Create(nullptr, u"Downloader");
}

FrameHarness::~FrameHarness() {
  // The closer is joined before the teardown, so it posts no further closures that use this
  // harness; a std::thread destroyed while joinable would also end the process.
  stopCloser_ = true;
  if (historyCloser_.joinable()) historyCloser_.join();
  // As at the end of the program's modal run: shutdown begins, the queue ends, then the window.
  frame_->Shutdown();
  TaskQueue::Instance().Stop();
  CFrameWnd::Release();
  kit::UiDispatcher::Instance().Restart();
  kit::SetMessageBoxPresenter(std::make_shared<kit::RecordingPresenter>());
  kit::SetShellOpener(std::make_shared<kit::RecordingShellOpener>());
  // With an error code a failed removal is ignored; an exception leaving a destructor would
  // terminate the tests.
  std::error_code ignored;
  std::filesystem::remove_all(saveDir_, ignored);
}

std::string FrameHarness::UserId() const { return pages::Client().userId; }

std::u16string FrameHarness::Text(std::u16string_view name) {
  kit::Control* control = Find(name);
  return control != nullptr ? control->GetText() : u"<missing>";
}

int FrameHarness::TabOf(std::u16string_view name) {
  auto* tab = dynamic_cast<kit::TabLayout*>(Find(name));
  // -2 stands for a missing control as well as for one that is not a tab layout.
  return tab != nullptr ? tab->GetCurSel() : -2;
}

void FrameHarness::Click(std::u16string_view name) { Click(Find(name)); }

void FrameHarness::Click(kit::Control* control) {
  // A failed ASSERT leaves only this function: the failure is recorded, but the calling test goes
  // on.
  ASSERT_NE(control, nullptr);
  frame_->GetPaintManager().SendNotify(control, kit::kNotifyClick);
}

bool FrameHarness::WaitForProductPage() {
  return PumpUntil([this] { return TabOf(u"MainTablayout") == 0; });
}

int FrameHarness::RequestCount(const std::string& prefix) {
  int count = 0;
  for (const auto& request : store_->Requests()) {
    // Matches at the start of the path only, so "/game" also counts "/game/create". Needs a
    // harness started with its own store.
    if (request.path.rfind(prefix, 0) == 0) ++count;
  }
  return count;
}

}  // namespace apptest
