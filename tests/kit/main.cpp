// The kit tests run on one Qt application (offscreen) created before any test.
#include <gtest/gtest.h>

#include <cstdlib>

#include "kit/application.h"
#include "kit/message_box.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  kit::Application app(argc, argv);
  // No test may ever block on a real dialog.
  kit::SetMessageBoxPresenter(std::make_shared<kit::RecordingPresenter>());
  return RUN_ALL_TESTS();
}
