// The kit tests run on one application created before any test: on Qt's offscreen platform on
// Linux, on the Win32 backend (under Wine, on an X display) on Windows.
#include <gtest/gtest.h>

#include <cstdlib>

#include "kit/application.h"
#include "kit/message_box.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
#ifndef _WIN32
  // A screen of a desktop's size: Qt's own offscreen screen (800 x 600) is smaller than the main
  // window, which would open at a smaller scale to fit it. The cases on a laptop's or a
  // netbook's screen name theirs (CMakeLists.txt).
  setenv("QT_QPA_PLATFORM", "offscreen:configfile=" KIT_FIXTURE_DIR "/../screens/desktop.json", 0);
#endif
  kit::Application app(argc, argv);
  // No test may ever block on a real dialog.
  kit::SetMessageBoxPresenter(std::make_shared<kit::RecordingPresenter>());
  return RUN_ALL_TESTS();
}
