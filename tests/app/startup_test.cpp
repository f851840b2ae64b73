// Start-up's exit codes and boxes, on the real sequence with its sources replaced.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/frame_wnd.h"
#include "app/startup.h"
#include "download/remembered_folders.h"
#include "download/save_folder.h"
#include "kit/kit.h"
#include "pages/client_values.h"
#include "platform/text.h"
#include "tests/app/frame_harness.h"

namespace {

// Runs app::RunClient from start to return with StartupSources whose functions hand out prepared
// values, then checks the exit code, the boxes and the folder it settled on. The runs share one
// process, so the message box presenter, the fatal exit handler, the dispatcher and the folder
// memory are state that one run could leave to the next. Each case therefore installs what it
// needs before the run and restarts the UiDispatcher after it. One table covers starts that end
// before a main window exists; the other closes its window from the onMainWindowCreated callback.
struct StartupCase {
  const char* what;
  std::string fingerprint;
  std::string userId;
  std::string skin;  // "real": the project's skin
  int exitCode;
  // Empty when the run must end without a box.
  std::u16string boxText;
  std::u16string boxCaption;
};

TEST(Startup, ExitCodesAndTheirBoxes) {
  const StartupCase cases[] = {
      {"empty fingerprint", "", "x", "real", 2, u"获取用户信息失败，请检查您的系统！", u"错误"},
      {"empty user id", "fp", "", "real", 3, u"获取用户标识失败，请检查您的系统！", u"错误"},
      {"no skin resource", "fp", "0123456789abcdef0123456789abcdef", "", 0, u"", u""},
      {"skin without the main layout", "fp", "0123456789abcdef0123456789abcdef", "not a zip", 1,
       u"加载资源文件失败：ReleaseDlg.xml", u"Duilib"},
  };
  for (const StartupCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto boxes = std::make_shared<kit::RecordingPresenter>();
    kit::SetMessageBoxPresenter(boxes);
    std::vector<int> fatal;
    // Collects the codes in a local vector, so the case with exit code 1 can prove that its
    // failure went through this handler exactly once.
    kit::Application::Instance()->SetFatalExitHandler(
        [&fatal](int code) { fatal.push_back(code); });

    app::StartupSources sources;
    sources.fingerprint = [&c] { return c.fingerprint; };
    sources.userId = [&c](std::string_view) { return c.userId; };
    sources.modulePath = [] { return std::string("/opt/games/Setup_qq01.bin"); };
    sources.skinArchive = [&c] { return c.skin == "real" ? apptest::SkinArchive() : c.skin; };
    bool windowCreated = false;
    sources.onMainWindowCreated = [&windowCreated] { windowCreated = true; };

    EXPECT_EQ(app::RunClient(*kit::Application::Instance(), sources), c.exitCode);
    // Holds for the case that returns 0 as well: without a skin the run ends quietly before the
    // window.
    EXPECT_FALSE(windowCreated);
    const auto shown = boxes->Boxes();
    if (c.boxText.empty()) {
      EXPECT_TRUE(shown.empty());
    } else {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].text, c.boxText);
      EXPECT_EQ(shown[0].caption, c.boxCaption);
      EXPECT_EQ(shown[0].owner, nullptr);
    }
    if (c.exitCode == 1) {
      EXPECT_EQ(fatal, std::vector<int>{1});
      EXPECT_EQ(shown[0].icon, kit::MessageIcon::Error);
    }
    if (c.exitCode == 0) {
      // The channel comes from the executable's own name.
      EXPECT_EQ(pages::Client().channel, "qq01");
    }
    // The earlier handler refers to this pass's vector, so it has to be replaced before that goes
    // out of scope.
    kit::Application::Instance()->SetFatalExitHandler([](int) {});
    kit::UiDispatcher::Instance().Restart();
  }
}

// The folder the last run chose is the folder of the next start, shown in the folder field; one
// that is gone since leaves the first run's default, and the field's tool tip names it. Nothing
// usable in the settings (a damaged file) starts as the first run.
TEST(Startup, TheLastRunsFolderIsTheFolderOfTheNextStart) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time out of each other's folders.
  const fs::path root =
      fs::temp_directory_path() / ("tarnwick-startup-folders-" + std::to_string(::getpid()));
  const fs::path program = root / "program";  // writable: the first run's default
  const fs::path picked = root / "我的 游戏";
  const fs::path settings = root / "config" / "tarnwick";
  struct Case {
    const char* what;
    bool pickedThere;
    bool damaged;
    fs::path folder;
    bool saysGone;
  };
  const Case cases[] = {
      {"the chosen folder is there", true, false, picked, false},
      {"the chosen folder is gone", false, false, program, true},
      {"the settings are damaged", true, true, program, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous case left. Otherwise the second case would still find the picked
    // folder made by the first and never see it gone.
    fs::remove_all(root);
    fs::create_directories(program);
    if (c.pickedThere) fs::create_directories(picked);
    download::UseFolderMemoryIn(settings.string());
    // Remembering succeeds even where the picked folder was not created, which is how the second
    // case gets a remembered folder that is missing.
    ASSERT_TRUE(download::RememberChosenFolder(picked.string()));
    // Overwrites the record after it was written. The temporary stream closes at the end of the
    // statement, so the run below reads the damaged content.
    if (c.damaged) std::ofstream(settings / "save-folders", std::ios::trunc) << "\x89PNG";

    app::StartupSources sources;
    sources.fingerprint = [] { return std::string("fp"); };
    sources.userId = [](std::string_view) {
      return std::string("0123456789abcdef0123456789abcdef");
    };
    sources.modulePath = [&] { return (program / "tarnwick").string(); };
    sources.skinArchive = [] { return apptest::SkinArchive(); };
    sources.settingsFolder = [&] { return settings.string(); };
    std::string folder;
    std::u16string shown;
    std::u16string tip;
    // Copies the texts out while the window exists, then posts the close that lets RunClient
    // return. If the field is not found, the strings stay empty and the checks below fail.
    sources.onMainWindowCreated = [&] {
      CFrameWnd& frame = CFrameWnd::Instance();
      folder = download::SaveFolder();
      if (kit::Control* field = frame.GetPaintManager().FindControl(u"SaveDir")) {
        shown = field->GetText();
        tip = field->GetToolTip();
      }
      frame.PostMessage(kit::kWmClose);
    };
    EXPECT_EQ(app::RunClient(*kit::Application::Instance(), sources), 0);
    EXPECT_EQ(folder, c.folder.string());
    EXPECT_EQ(shown, platform::ToWide(c.folder.string(), platform::kPathCodePage));
    if (c.saysGone) {
      // The field's whole path, then why it is not the last run's folder, naming that one.
      const std::u16string gone = platform::ToWide(picked.string(), platform::kPathCodePage);
      // rfind from position 0 means "starts with": the tip has to open with the full path and a
      // line break.
      EXPECT_EQ(tip.rfind(shown + u"\n", 0), 0u) << platform::ToUtf8(tip);
      EXPECT_NE(tip.find(u"“" + gone + u"”已不存在"), std::u16string::npos)
          << platform::ToUtf8(tip);
    } else {
      EXPECT_EQ(tip, shown);
    }
    kit::UiDispatcher::Instance().Restart();
  }
  // The folder memory and the gone folder outlive the test, so both are reset before later tests
  // run in this process.
  download::UseFolderMemoryIn({});
  download::SetGoneRememberedFolder({});
  fs::remove_all(root);
}

}  // namespace
