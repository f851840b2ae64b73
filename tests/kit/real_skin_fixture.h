#pragma once
// Fixture of the tests that run on the program's real skin (skin.zip as built); the fixture skin
// is put back afterwards.
#include <gtest/gtest.h>

#include "kit_test_support.h"

namespace kittest {

class RealSkinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string skin = BuiltSkinArchive();
    if (skin.empty()) GTEST_SKIP() << "skin archive not built";
    // A built archive that the kit cannot open is a fault, not a reason to skip.
    ASSERT_TRUE(kit::Application::Instance()->SetSkinZip(skin));
  }
  void TearDown() override { UseFixtureSkin(); }
};

}  // namespace kittest
