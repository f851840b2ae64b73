// The speed a row shows follows what arrived over the last seconds, not the whole transfer.
#include "download/recent_speed.h"

#include <gtest/gtest.h>

namespace download {
namespace {

using Clock = RecentSpeed::Clock;
using std::chrono::milliseconds;

TEST(RecentSpeedTest, FollowsTheLastSecondsOfTheTransfer) {
  const Clock::time_point start{std::chrono::seconds(50)};
  RecentSpeed speed;
  speed.Restart(start);
  EXPECT_EQ(speed.Add(0, start), 0.0) << "no time has passed";
  // 10 MB/s for ten seconds, reported every 100 ms.
  std::int64_t received = 0;
  Clock::time_point now = start;
  double figure = 0;
  for (int tick = 1; tick <= 100; ++tick) {
    now += milliseconds(100);
    received += 1000000;
    figure = speed.Add(received, now);
    if (tick == 10) {
      EXPECT_DOUBLE_EQ(figure, 10e6) << "younger than the window: the average since the start";
    }
  }
  EXPECT_NEAR(figure, 10e6, 1e3);
  // Then 1 MB/s: after the window the figure is the new speed, where the average since the
  // start would still be above 5 MB/s.
  for (int tick = 1; tick <= 40; ++tick) {
    now += milliseconds(100);
    received += 100000;
    figure = speed.Add(received, now);
  }
  EXPECT_NEAR(figure, 1e6, 0.1e6);
  // A new request starts over.
  speed.Restart(now);
  EXPECT_DOUBLE_EQ(speed.Add(500000, now + milliseconds(500)), 1e6);
}

// A pause or a laptop's sleep is no slow transfer: after the gap the figure is the speed of the
// bytes since, not an average that counts the gap.
TEST(RecentSpeedTest, StartsAgainAfterAGap) {
  Clock::time_point now{std::chrono::seconds(10)};
  RecentSpeed speed;
  speed.Restart(now);
  std::int64_t received = 0;
  for (int tick = 0; tick < 20; ++tick) {
    now += milliseconds(100);
    received += 200000;  // 2 MB/s
    speed.Add(received, now);
  }
  now += std::chrono::seconds(90);  // asleep
  EXPECT_EQ(speed.Add(received, now), 0.0) << "no time has passed since the gap";
  double figure = 0;
  for (int tick = 0; tick < 10; ++tick) {
    now += milliseconds(100);
    received += 200000;
    figure = speed.Add(received, now);
  }
  EXPECT_DOUBLE_EQ(figure, 2e6);
}

}  // namespace
}  // namespace download
