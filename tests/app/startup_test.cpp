// Start-up's exit codes and boxes, on the real sequence with its sources replaced.
#include <gtest/gtest.h>

#include "app/startup.h"
#include "kit/kit.h"
#include "pages/client_values.h"
#include "tests/app/frame_harness.h"

namespace {

struct StartupCase {
  const char* what;
  std::string fingerprint;
  std::string userId;
  std::string skin;  // "real": the project's skin
  int exitCode;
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
    kit::Application::Instance()->SetFatalExitHandler([](int) {});
    kit::UiDispatcher::Instance().Restart();
  }
}

}  // namespace
