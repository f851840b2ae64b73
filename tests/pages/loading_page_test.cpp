// The loading page's time-out on an injected clock.
#include <gtest/gtest.h>

#include <atomic>

#include "pages/loading_page.h"
#include "tests/pages/fake_host.h"

namespace {

TEST(LoadingPage, FailedIsShownAndCloseEnabledAfterSixtyWholeSeconds) {
  pagetest::FakeHost host;
  std::atomic<std::int64_t> now{5'000'000'000};
  pages::LoadingPage page(host);
  page.SetMonotonicClock([&now] { return now.load(); });
  int givenUp = 0;
  page.SetOnGivenUp([&givenUp] { ++givenUp; });
  page.Start();
  EXPECT_TRUE(host.TimerRunning(pages::kLoadingTimer));
  EXPECT_TRUE(host.Controls().Find<kit::LoadingSpinner>(u"Loading")->IsRunning());
  EXPECT_FALSE(host.Find(u"closebtn")->IsEnabled());

  now = 5'000'000'000 + 60'999'999'999;  // 60 whole seconds: not yet
  page.OnLoadingTimer();
  EXPECT_FALSE(host.Find(u"Failed")->IsVisible());
  EXPECT_TRUE(host.TimerRunning(pages::kLoadingTimer));
  EXPECT_EQ(givenUp, 0);
  now = 5'000'000'000 + 61'000'000'000;
  page.OnLoadingTimer();
  EXPECT_TRUE(host.Find(u"Failed")->IsVisible());
  EXPECT_TRUE(host.Find(u"closebtn")->IsEnabled());
  EXPECT_FALSE(host.TimerRunning(pages::kLoadingTimer));
  EXPECT_EQ(host.TabOf(u"MainTablayout"), 3);
  // The page that says the fetch failed neither spins on nor lets the fetch go on behind it.
  EXPECT_FALSE(host.Controls().Find<kit::LoadingSpinner>(u"Loading")->IsRunning());
  EXPECT_EQ(givenUp, 1);
}

}  // namespace
