// The kit's UI-thread methods refuse another thread loudly in debug and sanitizer builds: a
// control, a window's paint manager or the window itself touched from a worker aborts, naming
// the method, instead of racing with the event loop.
#include <gtest/gtest.h>

#include "kit_test_support.h"
#include "tests/support/on_worker.h"

namespace {

using testsupport::OnWorker;

TEST(UiThreadDeathTest, UiOnlyMethodsAbortOnAWorker) {
#ifdef NDEBUG
  GTEST_SKIP() << "release builds do not check the UI thread";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  kittest::UseFixtureSkin();
  kittest::RecordingWindow window;
  ASSERT_TRUE(window.Create(nullptr, u"Fixture"));
  kit::PaintManager& manager = window.GetPaintManager();
  kit::Control* title = manager.FindControl(u"uiTitle");
  ASSERT_NE(title, nullptr);
  title->SetText(u"on the UI thread");  // the UI thread's own calls pass

  EXPECT_DEATH(OnWorker([&] { title->SetText(u"from a worker"); }),
               "Control::SetText runs on the UI thread only");
  EXPECT_DEATH(OnWorker([&] { title->SetVisible(false); }),
               "Control::SetVisible runs on the UI thread only");
  EXPECT_DEATH(OnWorker([&] { manager.FindControl(u"uiTitle"); }),
               "PaintManager::FindControl runs on the UI thread only");
  EXPECT_DEATH(OnWorker([&] { window.SetTimer(7, 100); }),
               "WindowImplBase::SetTimer runs on the UI thread only");
  // What any thread may do stays allowed: a posted message.
  OnWorker([&] { EXPECT_TRUE(window.PostMessage(kit::kWmUser + 1, 0, 0)); });
  window.DestroyWindow();
#endif
}

}  // namespace
