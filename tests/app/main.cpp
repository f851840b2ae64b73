// The window tests run on one Qt application (offscreen) created before any test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "kit/kit.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // A screen of a desktop's size: Qt's offscreen screen is 800 x 600, smaller than the main
  // window, and windows and menus open inside the screen's work area.
  std::filesystem::path screen;
  if (std::string_view(std::getenv("QT_QPA_PLATFORM")) == "offscreen") {
    screen = std::filesystem::temp_directory_path() /
             ("tarnwick-app-tests-screen-" + std::to_string(getpid()) + ".json");
    std::ofstream(screen)
        << R"({"screens": [{"name": "Screen", "x": 0, "y": 0, "width": 1920,)"
           R"( "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screen.string()).c_str(), 1);
  }
  kit::Application app(argc, argv);
  if (!screen.empty()) std::filesystem::remove(screen);  // read when the platform started
  // No test may ever block on a real dialog or open anything on the desktop.
  kit::SetMessageBoxPresenter(std::make_shared<kit::RecordingPresenter>());
  kit::SetShellOpener(std::make_shared<kit::RecordingShellOpener>());
  app.SetFatalExitHandler([](int) {});
  return RUN_ALL_TESTS();
}
