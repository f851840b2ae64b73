// The page tests run on the kit's application (Qt's offscreen platform on Linux, the Win32 backend
// under Wine) with the program's skin, and create no window: each page talks to a FakeHost.
#include <gtest/gtest.h>

#include <cstdlib>

#include "kit/kit.h"
#include "tests/pages/fake_host.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
#ifndef _WIN32
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
  kit::Application app(argc, argv);
  if (!app.SetSkinZip(pagetest::SkinArchive())) {
    std::fprintf(stderr, "the skin archive %s cannot be read\n", TARNWICK_SKIN_ZIP);
    return 1;
  }
  // Nothing may open on the desktop or wait for a real dialog.
  kit::SetMessageBoxPresenter(std::make_shared<kit::RecordingPresenter>());
  kit::SetShellOpener(std::make_shared<kit::RecordingShellOpener>());
  kit::SetFolderBrowser(std::make_shared<kit::ScriptedFolderBrowser>());
  app.SetFatalExitHandler([](int) {});
  return RUN_ALL_TESTS();
}
