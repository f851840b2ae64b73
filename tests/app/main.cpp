// The window tests run on one Qt application (offscreen) created before any test.
#include <gtest/gtest.h>

#include <cstdlib>

#include "kit/kit.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  kit::Application app(argc, argv);
  // No test may ever block on a real dialog or open anything on the desktop.
  kit::SetMessageBoxPresenter(std::make_shared<kit::RecordingPresenter>());
  kit::SetShellOpener(std::make_shared<kit::RecordingShellOpener>());
  app.SetFatalExitHandler([](int) {});
  return RUN_ALL_TESTS();
}
