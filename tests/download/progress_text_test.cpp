/*
 * Covers the texts a download row shows (speed, remaining time, percentage and state) and the
 * counter that tells when the last file of a list has finished. The text checks compare exact
 * strings, so units, punctuation and truncation are all fixed here. The counter is tested from
 * many threads at once and then step by step.
 */
#include "download/progress_text.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "comma_locale.h"

namespace download {
namespace {

TEST(ProgressTextTest, SpeedUnitsChangeOnlyStrictlyAboveTheUnit) {
  struct Case {
    double speed;
    std::u16string text;
  };
  // Exactly 1024 stays in bytes and exactly 1048576 stays in kB, as 1024.00. That is why the M/s
  // row uses 1048577 * 3: it lies above the unit and still prints 3.00.
  const Case cases[] = {
      {0, u"0.00B/s"},
      {1023.5, u"1023.50B/s"},
      {1024, u"1024.00B/s"},
      {2048, u"2.00kB/s"},
      {1048576, u"1024.00kB/s"},
      {1048577 * 3.0, u"3.00M/s"},
      {1073741824, u"1024.00M/s"},
      {1073741824.0 * 2.5, u"2.50G/s"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatSpeed(c.speed), c.text) << c.speed;
  }
}

TEST(ProgressTextTest, SpeedsKeepTheirPointUnderACommaLocale) {
  // With a decimal comma in force, locale-dependent formatting would print "1,23M/s".
  testsupport::CommaLocale comma;
  if (!comma.Active()) {
    GTEST_SKIP() << "no decimal-comma locale is installed (scripts/setup generates de_DE.UTF-8)";
  }
  EXPECT_EQ(FormatSpeed(1048577 * 1.23), u"1.23M/s");
  EXPECT_EQ(FormatSpeed(1023.5), u"1023.50B/s");
  EXPECT_EQ(ProgressInfoText(2048, u"00:00:01"), u"速度：2.00kB/s, 剩余时间：00:00:01");
}

TEST(ProgressTextTest, InfoLineJoinsSpeedAndRemainingTime) {
  EXPECT_EQ(ProgressInfoText(2048, u"01:02:05"), u"速度：2.00kB/s, 剩余时间：01:02:05");
  EXPECT_EQ(ProgressInfoText(0, u""), u"速度：0.00B/s, 剩余时间：");
}

TEST(ProgressTextTest, RemainingTimeIsHoursMinutesSecondsTruncated) {
  // The arguments are total, received and speed: 3725 bytes at 1 byte/s take 3725 s, which is 1 h,
  // 2 min and 5 s. Below, (3000 - 1000) / 1000 gives 2 s.
  EXPECT_EQ(RemainingTimeText(3725, 0, 1), u"01:02:05");
  EXPECT_EQ(RemainingTimeText(1000, 0, 0), u"") << "no speed, no estimate";
  EXPECT_EQ(RemainingTimeText(3000, 1000, 1000), u"00:00:02");
  EXPECT_EQ(FormatDuration(59.99), u"00:00:59");
  EXPECT_EQ(FormatDuration(100.0 * 3600), u"100:00:00") << "hours are not cut to two digits";
  // Gigabytes at one byte per second must not overflow the hour count.
  EXPECT_EQ(FormatDuration(1e300), u"2147483647:00:00");
}

TEST(ProgressTextTest, PercentIsTruncatedShareOfTheRunningTransfer) {
  // 99.9 percent shows as 99, so 100 is not reached by rounding up while bytes are outstanding.
  EXPECT_EQ(ProgressPercent(1000, 999), 99);
  EXPECT_EQ(ProgressPercent(1000, 1000), 100);
  EXPECT_EQ(ProgressPercent(3.0 * (1LL << 30), 1.5 * (1LL << 30)), 50) << "sizes above 2 GiB";
  // A total of zero or below gives 0 instead of a division.
  EXPECT_EQ(ProgressPercent(0, 0), 0);
  EXPECT_EQ(ProgressPercent(-1, 5), 0);
}

TEST(ProgressTextTest, StateTable) {
  EXPECT_EQ(StateText(0), u"下载成功");
  EXPECT_EQ(StateText(100), u"开始下载");
  EXPECT_EQ(StateText(300), u"下载暂停");
  EXPECT_EQ(StateText(400), u"下载继续");
  EXPECT_EQ(StateText(500), u"停止下载");
  EXPECT_EQ(StateText(600), u"下载失败");
  EXPECT_EQ(StateText(200), u"就绪");
  EXPECT_EQ(StateText(-1), u"就绪");
  EXPECT_TRUE(IsFinishingState(0));
  EXPECT_TRUE(IsFinishingState(600));
  EXPECT_FALSE(IsFinishingState(500));
}

TEST(FinishedCounterTest, ExactlyOneOfManySimultaneousFinishersSeesTheLastFile) {
  constexpr int kFiles = 32;
  FinishedCounter counter;
  counter.AddFiles(kFiles);
  std::atomic<int> triggers{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> workers;
  for (int i = 0; i < kFiles; ++i) {
    workers.emplace_back([&] {
      // The threads spin until go is set, after all of them have been created, so that their
      // FinishOne calls overlap as much as possible.
      while (!go) {
      }
      if (counter.FinishOne()) {
        ++triggers;
      }
    });
  }
  go = true;
  for (auto& worker : workers) {
    worker.join();
  }
  EXPECT_EQ(triggers, 1);
  EXPECT_EQ(counter.Finished(), kFiles);
}

TEST(FinishedCounterTest, EmptyListNeverTriggers) {
  FinishedCounter counter;
  EXPECT_EQ(counter.Files(), 0);
  counter.AddFiles(2);
  EXPECT_FALSE(counter.FinishOne());
  EXPECT_TRUE(counter.FinishOne());
  // The count of finished files must match the total exactly: a test for "at least 2" would fire
  // again on this third report.
  EXPECT_FALSE(counter.FinishOne()) << "a stray report after the end must not fire again";
}

}  // namespace
}  // namespace download
