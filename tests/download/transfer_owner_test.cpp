// The transfer set's UI-thread methods refuse another thread loudly in debug and sanitizer
// builds: a call from a worker aborts, naming the method, instead of racing with the UI thread.
#include <gtest/gtest.h>

#include "download/transfer_set.h"
#include "tests/support/on_worker.h"

namespace downloadtest {
namespace {

using testsupport::OnWorker;

TEST(TransferSetOwnerDeathTest, UiThreadMethodsAbortOnAWorker) {
#ifdef NDEBUG
  GTEST_SKIP() << "release builds do not check the owner thread";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  download::TransferSet set(download::TransferSet::Options{});
  // The owner's own calls pass.
  set.Replace(std::vector<download::TransferFile>{});
  EXPECT_TRUE(set.Drain().events.empty());
  EXPECT_DEATH(OnWorker([&] { set.Drain(); }), "TransferSet::Drain called off its owner thread");
  EXPECT_DEATH(OnWorker([&] { set.Replace(std::vector<download::TransferFile>{}); }),
               "TransferSet::Replace called off its owner");
  EXPECT_DEATH(OnWorker([&] { set.PauseAll(); }), "TransferSet::PauseAll called off its owner");
#endif
}

}  // namespace
}  // namespace downloadtest
