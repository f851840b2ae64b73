// The speed cap's accounting on a clock of the test's own: transfers that receive as fast as the
// cap lets them, taking turns in the order the cap releases them, and what they got in the end.
#include "download/rate_limit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace download {
namespace {

using Clock = RateLimit::Clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr std::int64_t kMiB = 1024 * 1024;

struct CapChange {
  milliseconds at;
  std::int64_t bytesPerSecond;
};

struct CappedRun {
  std::vector<std::int64_t> bytes;  // per transfer
  std::int64_t bytesAfterLastChange = 0;
};

// `transfers` transfers receive `chunk` bytes whenever the cap releases them, for `length` of
// the test's clock; the cap changes as `changes` say (the first one at 0 sets it).
CappedRun Simulate(int transfers, std::int64_t chunk, milliseconds length,
                   const std::vector<CapChange>& changes) {
  RateLimit limit;
  const Clock::time_point start{};
  const Clock::time_point end = start + length;
  std::vector<Clock::time_point> nextRead(static_cast<std::size_t>(transfers), start);
  CappedRun run;
  run.bytes.assign(static_cast<std::size_t>(transfers), 0);
  std::size_t change = 0;
  for (;;) {
    const auto next = std::min_element(nextRead.begin(), nextRead.end());
    const Clock::time_point now = *next;
    while (change < changes.size() && start + changes[change].at <= now) {
      limit.SetBytesPerSecond(changes[change].bytesPerSecond, start + changes[change].at);
      ++change;
    }
    if (now >= end) break;
    run.bytes[static_cast<std::size_t>(next - nextRead.begin())] += chunk;
    if (!changes.empty() && now >= start + changes.back().at) run.bytesAfterLastChange += chunk;
    // A transfer that is never held by the cap is read again a millisecond later.
    *next = std::max(limit.Reserve(chunk, now), now + milliseconds(1));
  }
  return run;
}

std::int64_t Sum(const std::vector<std::int64_t>& bytes) {
  std::int64_t sum = 0;
  for (std::int64_t b : bytes) sum += b;
  return sum;
}

TEST(RateLimitTest, TheTotalHoldsTheCapAndEveryTransferGetsItsShare) {
  const struct {
    const char* what;
    int transfers;
    std::int64_t chunk;
    std::int64_t cap;
  } cases[] = {
      {"one transfer, TLS records", 1, 16 * 1024, 1 * kMiB},
      {"four transfers, large reads", 4, 512 * 1024, 2 * kMiB},
      {"32 transfers at the lowest choice", 32, 16 * 1024, 1 * kMiB},
      {"32 transfers at the highest choice", 32, 64 * 1024, 10 * kMiB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CappedRun run = Simulate(c.transfers, c.chunk, seconds(10), {{milliseconds(0), c.cap}});
    const std::int64_t total = Sum(run.bytes);
    // Ten seconds at the cap, plus the first burst and one read per transfer.
    const std::int64_t most = 10 * c.cap + c.cap / 4 + c.transfers * c.chunk;
    EXPECT_GE(total, 10 * c.cap - c.chunk);
    EXPECT_LE(total, most);
    const auto [least, largest] = std::minmax_element(run.bytes.begin(), run.bytes.end());
    EXPECT_LE(*largest - *least, 2 * c.chunk) << "a transfer starved";
  }
}

TEST(RateLimitTest, ChangesTakeEffectAtOnceAndNoCapLetsAllThrough) {
  // From 1 MiB/s to 5 MiB/s after four seconds: the last six seconds run at 5 MiB/s.
  const CappedRun faster =
      Simulate(4, 64 * 1024, seconds(10), {{milliseconds(0), kMiB}, {seconds(4), 5 * kMiB}});
  EXPECT_GE(faster.bytesAfterLastChange, 6 * 5 * kMiB - 64 * 1024);
  EXPECT_LE(faster.bytesAfterLastChange, 6 * 5 * kMiB + 4 * 64 * 1024);

  // From 10 MiB/s down to 1 MiB/s: no credit of the old cap carries over.
  const CappedRun slower =
      Simulate(4, 64 * 1024, seconds(10), {{milliseconds(0), 10 * kMiB}, {seconds(4), kMiB}});
  EXPECT_LE(slower.bytesAfterLastChange, 6 * kMiB + kMiB / 4 + 4 * 64 * 1024);

  // Lifted: every read is released at once (here: one a millisecond per transfer).
  const CappedRun lifted =
      Simulate(2, 1000, seconds(1), {{milliseconds(0), kMiB}, {milliseconds(500), 0}});
  EXPECT_GE(lifted.bytesAfterLastChange, 2 * 499 * 1000);

  RateLimit none;
  const Clock::time_point now{seconds(7)};
  EXPECT_EQ(none.Reserve(100 * kMiB, now), now);
}

TEST(RateLimitTest, AnIdleSpellIsCreditOfAQuarterSecondAtMost) {
  RateLimit limit;
  const Clock::time_point start{seconds(100)};
  limit.SetBytesPerSecond(kMiB, start);
  // A minute without reads, then one MiB at once: a quarter of it is credit.
  const Clock::time_point later = start + seconds(60);
  EXPECT_EQ(limit.Reserve(kMiB, later) - later, milliseconds(750));
  // Within the credit: no wait.
  RateLimit fresh;
  fresh.SetBytesPerSecond(kMiB, start);
  EXPECT_EQ(fresh.Reserve(kMiB / 8, start + seconds(1)), start + seconds(1));
}

TEST(RateLimitTest, APausedOrStoppedTransferStopsWaitingAtOnce) {
  RateLimit limit;
  limit.SetBytesPerSecond(1024);  // a MiB takes about 17 minutes
  std::atomic<bool> paused{false};
  std::atomic<bool> returned{false};
  std::thread transfer([&] {
    limit.Consume(kMiB, [&] { return !paused.load(); });
    returned = true;
  });
  paused = true;
  limit.Wake();
  transfer.join();  // a hang here is the failure
  EXPECT_TRUE(returned.load());

  // A cap lifted while a transfer waits lets it go as well.
  std::thread waiting([&] { limit.Consume(kMiB, [] { return true; }); });
  limit.SetBytesPerSecond(0);
  waiting.join();
}

}  // namespace
}  // namespace download
