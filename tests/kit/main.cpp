// The kit tests run on one application created before any test: on Qt's offscreen platform on
// Linux, on the Win32 backend (under Wine, on an X display) on Windows.
#include <gtest/gtest.h>

#include <cstdlib>

#include "kit/application.h"
#include "kit/message_box.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
#ifndef _WIN32
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
  kit::Application app(argc, argv);
  // No test may ever block on a real dialog.
  kit::SetMessageBoxPresenter(std::make_shared<kit::RecordingPresenter>());
  return RUN_ALL_TESTS();
}
