// Large files fetched as several ranges at once, against the demo store: connections cut at
// random and a new version published mid-way, a server that ignores ranges, the list's speed cap
// over all of a file's connections, and runs killed at random moments.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <thread>

#include "demo_store.h"
#include "download/downloader.h"
#include "download/range_plan.h"
#include "download/range_record.h"
#include "download/save_folder.h"
#include "sha256_hex.h"
#include "transfer_set_support.h"
#include "transfer_support.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace downloadtest {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kLargeSize = 40 * kMiB + 12345;  // not a multiple of any piece
constexpr std::uint64_t kSmallSize = 6 * kMiB;
const std::string kLarge = "ranged.bin";
const std::string kSmall = "small.bin";
const std::string kKilled[] = {"killed-a.bin", "killed-b.bin"};

// The suite shares one demo store, while gtest builds a new fixture for each test. Whatever a test
// changes in the store or in the save folder setting would leak into the next test, so SetUp puts
// both back first.
class TransferRangesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    json files = json::array({{{"name", "large"}, {"file", kLarge}, {"size", kLargeSize}},
                              {{"name", "small"}, {"file", kSmall}, {"size", kSmallSize}}});
    for (const std::string& name : kKilled) {
      files.push_back({{"name", name}, {"file", name}, {"size", kLargeSize}});
    }
    // The fixture holds the store as a raw static pointer, so release() hands ownership to the
    // suite and TearDownTestSuite must delete it.
    store_ = testsupport::DemoStore::Start(json{{"files", files}}).release();
  }
  static void TearDownTestSuite() {
    delete store_;
    store_ = nullptr;
  }
  void SetUp() override {
#ifdef _WIN32
    // A skip in SetUp returns from it at once, and gtest then leaves out the test body too, so on
    // Windows nothing below touches the store or the save folder.
    GTEST_SKIP() << "large files keep one connection on Windows (see downloader_ranges.cpp)";
#endif
    for (const std::string& name : {kLarge, kSmall, kKilled[0], kKilled[1]}) {
      store_->SetFileFault(name, json::object());
    }
    store_->ClearRequests();
    download::SetSaveFolder(dir_.Path().string());
  }

  // The five delays are also the number of tries in a row that may bring nothing before a piece
  // gives up; the test of a failing server expects exactly 5. They are 10 ms long so that running
  // out of tries takes little time.
  std::unique_ptr<SetDriver> MakeList(const std::string& file, std::string sha256 = {}) {
    return std::make_unique<SetDriver>(
        std::vector<download::TransferFile>{{0, store_->FileUrl(file), file, std::move(sha256)}},
        store_->CaFile(), std::vector<std::chrono::milliseconds>(5, 10ms));
  }

  // The newest progress report wins, not the highest, and the result is 0 until one has been
  // pumped. It moves only as the test pumps the list's events.
  static double LastReceived(const SetDriver& list) {
    double received = 0;
    for (const auto& event : list.Events()) {
      if (event.kind == download::TransferEvent::Kind::Progress) received = event.received;
    }
    return received;
  }

  // The requests for file that asked for a closed range ("bytes=A-B") under If-Range.
  static std::vector<testsupport::RecordedRequest> RangeRequests(const std::string& file) {
    std::vector<testsupport::RecordedRequest> ranged;
    for (const auto& request : store_->Requests()) {
      // The prefix is tested first, so back() is never called on an empty string. A plain resume
      // such as "bytes=70000-" is left out by its trailing dash, and the single-byte request
      // "bytes=0-0" is not counted as a piece of the file.
      const std::string range = request.Header("Range");
      if (request.path == "/files/" + file && range.starts_with("bytes=") && range.back() != '-' &&
          range != "bytes=0-0" && request.HeaderCount("If-Range") == 1) {
        ranged.push_back(request);
      }
    }
    return ranged;
  }

  static bool FileIsVersion(const std::filesystem::path& path, const std::string& file,
                            std::uint64_t size, std::uint64_t version) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. A missing file reads as empty and so fails the size comparison.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.size() == size && bytes == testsupport::GeneratedFileBytes(file, 0, size, version);
  }

  static testsupport::DemoStore* store_;
  ScratchFolder dir_{"ranges 范围"};
};

testsupport::DemoStore* TransferRangesTest::store_ = nullptr;

TEST_F(TransferRangesTest, CutsAtRandomAndANewVersionMidWayEndWithTheNewVersionWhole) {
  // The list is given the digest of version 1 from the start, although the store begins with the
  // first version. A file that kept any bytes of the first version would not match it.
  const std::string newDigest =
      testsupport::Sha256Hex(testsupport::GeneratedFileBytes(kLarge, 0, kLargeSize, 1));
  // Slow enough per connection that the test sees the file under way before it ends.
  store_->SetFileFault(kLarge, {{"reset_random", 0.3}, {"throttle", 1 * kMiB}});
  auto list = MakeList(kLarge, newDigest);
  list->Set().StartAll();
  // A quarter is about 10.5 million bytes, so pieces of the first version are already on disk when
  // the store changes version, and most of the file is still to come.
  ASSERT_TRUE(list->PumpUntil([&] { return LastReceived(*list) > kLargeSize / 4.0; }, 60s))
      << "a quarter of the file never arrived";
  ASSERT_EQ(list->Set().FinishedCount(), 0) << "the file ended before the new version came";
  // The request log is not cleared at the switch. The count taken here is the base line, and a
  // larger count at the end shows that ranges were still asked for afterwards.
  const std::size_t rangesOfFirstVersion = RangeRequests(kLarge).size();
  store_->SetFileFault(kLarge, {{"reset_random", 0.3}, {"throttle", 4 * kMiB}, {"version", 1}});

  ASSERT_TRUE(list->PumpUntil([&] { return list->AllFinishedReports() > 0; }, 120s))
      << "received " << LastReceived(*list);
  EXPECT_EQ(list->States(0).back(), CDownloader::StateDone);
  EXPECT_TRUE(FileIsVersion(dir_ / kLarge, kLarge, kLargeSize, 1))
      << "the file is not the new version byte for byte";
  EXPECT_FALSE(std::filesystem::exists(dir_ / (kLarge + ".tmp")));
  EXPECT_FALSE(std::filesystem::exists(dir_ / (kLarge + ".tmp.meta")));
  EXPECT_GE(rangesOfFirstVersion, 4u) << "the first version was not fetched in ranges";
  EXPECT_GT(RangeRequests(kLarge).size(), rangesOfFirstVersion)
      << "the new version was not fetched in ranges";
  // Each client connection has its own source port, so the number of distinct ports counts
  // connections, however many requests each one carried.
  std::set<int> ports;
  for (const auto& request : RangeRequests(kLarge)) ports.insert(request.remotePort);
  EXPECT_GE(ports.size(), 4u) << "the ranges did not come over several connections";
}

TEST_F(TransferRangesTest, SmallFilesAndServersThatIgnoreRangesKeepOneConnection) {
  struct Case {
    const char* label;
    std::string file;
    std::uint64_t size;
    json fault;
  };
  const Case cases[] = {
      {"a small file", kSmall, kSmallSize, json::object()},
      {"a large file from a server that does not say it serves ranges",
       kLarge,
       kLargeSize,
       {{"ignore_range", true}}},
      {"a large file from a server that says it serves ranges but answers with the whole file",
       kLarge,
       kLargeSize,
       {{"ignore_range", true}, {"accept_ranges", true}}},
  };
  for (const Case& c : cases) {
    // Two cases fetch the same file name, so each gets its own folder; otherwise the third would
    // find the second's finished file. The list is declared after the folder and is therefore
    // destroyed before it.
    ScratchFolder dir("one connection");
    download::SetSaveFolder(dir.Path().string());
    store_->ClearRequests();
    store_->SetFileFault(c.file, c.fault);
    auto list = MakeList(
        c.file, testsupport::Sha256Hex(testsupport::GeneratedFileBytes(c.file, 0, c.size)));
    list->Set().StartAll();
    ASSERT_TRUE(list->PumpUntil([&] { return list->AllFinishedReports() > 0; }, 60s)) << c.label;
    // Comparing the whole list of states, not just the last, shows that falling back to one
    // connection is not reported as a failure or a restart.
    EXPECT_EQ(list->States(0), (std::vector<int>{100, 0})) << c.label;
    EXPECT_TRUE(EqualsGeneratedFile(dir / c.file, c.file, c.size)) << c.label;
    const auto requests = store_->Requests();
    const auto whole = std::count_if(requests.begin(), requests.end(),
                                     [](const auto& r) { return r.HeaderCount("Range") == 0; });
    // Only the third fault has this key, so the default of false sends the other two to the strict
    // branch: a single request, without a Range header, and no probe before it.
    if (c.fault.value("accept_ranges", false)) {
      // The first answer told the size, the ranges asked for met whole files (the requests that
      // were already under way arrive in any order), then one connection brought the file.
      EXPECT_EQ(whole, 2) << c.label;
      EXPECT_GT(requests.size(), 2u) << c.label;
      // The two whole-file requests plus at most one ranged request per connection: once a range
      // is answered with the whole file, no further ranges may be asked for.
      EXPECT_LE(requests.size(), 2u + download::kConnectionsPerFile) << c.label;
    } else {
      EXPECT_EQ(whole, 1) << c.label;
      EXPECT_EQ(requests.size(), 1u) << c.label;
    }
  }
}

TEST_F(TransferRangesTest, AServerThatOnlyFailsRunsOutOfTriesAndTheBytesStayForTheNextRun) {
  // The first answers bring 2 MiB each before they are cut; then the server only fails.
  store_->SetFileFault(kLarge, {{"reset_at", 2 * kMiB}, {"times", 4}, {"then", {{"status", 503}}}});
  {
    // The inner scope destroys the list before the record is read and before another downloader
    // opens the same partial file.
    auto list = MakeList(kLarge);
    list->Set().StartAll();
    ASSERT_TRUE(list->PumpUntil([&] { return list->AllFinishedReports() > 0; }, 60s));
    EXPECT_EQ(list->States(0), (std::vector<int>{100, 600}));
    const std::vector<int> attempts = list->RetryAttempts(0);
    ASSERT_FALSE(attempts.empty());
    // Pieces are retried independently and their reports interleave, so the order of attempts is
    // not fixed. Only the highest number is, and it must reach the five delays given by MakeList.
    EXPECT_EQ(*std::max_element(attempts.begin(), attempts.end()), 5)
        << "a piece gave up before its five tries";
  }
  const auto record = download::ReadRangeRecord(dir_ / (kLarge + ".tmp"));
  ASSERT_TRUE(record) << "the failed file left no record of its bytes";
  // Without this check an empty record would let the loop below pass without comparing a byte.
  ASSERT_FALSE(record->done.empty());
  // Spans are half-open, so the length is end minus begin. Only the spans are compared, because
  // the partial file may have gaps between them.
  for (const download::ByteSpan& span : record->done) {
    EXPECT_TRUE(MatchesGenerated(dir_ / (kLarge + ".tmp"), kLarge,
                                 static_cast<std::uint64_t>(span.begin),
                                 static_cast<std::uint64_t>(span.end - span.begin)));
  }

  // A later run resumes from what the record names.
  store_->SetFileFault(kLarge, json::object());
  RecordingCallback callback;
  CDownloader again(store_->FileUrl(kLarge), kLarge, 0, &callback);
  again.SetCaFile(store_->CaFile());
  again.StartOrResume();
  EXPECT_EQ(callback.States(0), (std::vector<int>{100, 0}));
  // A whole file alone would not prove a resume, since a fresh download ends the same way; the
  // offset shows that earlier bytes were used.
  EXPECT_GT(again.ResumeOffset(), 0);
  EXPECT_TRUE(EqualsGeneratedFile(dir_ / kLarge, kLarge, kLargeSize));
}

TEST_F(TransferRangesTest, TheSpeedCapHoldsOverAllOfAFilesConnections) {
  constexpr std::int64_t kCap = 4 * kMiB;
  auto list = MakeList(kLarge);
  // Set before the start, so that no connection opens uncapped.
  list->Set().SetSpeedLimit(kCap);
  list->Set().StartAll();
  // Measured between two marks, past the cap's first burst.
  ASSERT_TRUE(list->PumpUntil([&] { return LastReceived(*list) > 4.0 * kMiB; }, 60s));
  // From the 4 MiB mark to the 16 MiB mark is about 12 MiB, or 3 seconds at the cap. The limit of
  // 1.25 times the cap is 5 MiB/s, so even two connections that each took the full cap, 8 MiB/s
  // together, would fail.
  const auto from = std::chrono::steady_clock::now();
  const double fromBytes = LastReceived(*list);
  ASSERT_TRUE(list->PumpUntil([&] { return LastReceived(*list) > 16.0 * kMiB; }, 60s));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
  const double bytesPerSecond = (LastReceived(*list) - fromBytes) / seconds;
  EXPECT_LE(bytesPerSecond, kCap * 1.25) << "the file's connections together outran the cap";
  EXPECT_EQ(list->Set().FinishedCount(), 0);
  std::set<int> ports;
  for (const auto& request : RangeRequests(kLarge)) ports.insert(request.remotePort);
  EXPECT_GE(ports.size(), 2u) << "the capped file did not use several connections";

  // Zero lifts the cap while the transfer runs, so the remaining 24 MiB or so need not crawl, and
  // the file must still end whole after the change.
  list->Set().SetSpeedLimit(0);
  ASSERT_TRUE(list->PumpUntil([&] { return list->AllFinishedReports() > 0; }, 60s));
  EXPECT_EQ(list->States(0).back(), CDownloader::StateDone);
  EXPECT_TRUE(EqualsGeneratedFile(dir_ / kLarge, kLarge, kLargeSize));
}

#ifndef _WIN32
// Every span the record beside a partial file names holds the file's bytes.
::testing::AssertionResult RecordedSpansHold(const ScratchFolder& dir, const std::string& file) {
  const std::string partial = dir / (file + ".tmp");
  const auto record = download::ReadRangeRecord(partial);
  // A kill may fall before the first record is written. That is no error: nothing is claimed about
  // the partial file, so there is nothing to check.
  if (!record) {
    return ::testing::AssertionSuccess() << "no range record (yet)";
  }
  for (const download::ByteSpan& span : record->done) {
    // Long spans are compared in steps of 4 MiB to bound memory: a span of 10 MiB is read as 4, 4
    // and 2, the last cut short by the min below.
    for (std::int64_t at = span.begin; at < span.end; at += 4 * kMiB) {
      const auto length =
          static_cast<std::uint64_t>(std::min<std::int64_t>(4 * kMiB, span.end - at));
      if (!MatchesGenerated(partial, file, static_cast<std::uint64_t>(at), length)) {
        return ::testing::AssertionFailure()
               << file << ": recorded span " << span.begin << "-" << span.end
               << " does not hold the file's bytes at " << at;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// The killed runs are forks of this process: Windows has no fork (docs/windows.md, exceptions).
TEST_F(TransferRangesTest, RunsKilledAtRandomMomentsLeaveEveryFileWholeAfterARerun) {
  std::random_device device;
  const unsigned seed = device();
  std::mt19937 random(seed);
  // The seed is printed with any failure, as it decides how long each round waits before its kill.
  SCOPED_TRACE("seed " + std::to_string(seed));
  // Slow per connection, so that the kills fall while the files run.
  for (const std::string& name : kKilled) store_->SetFileFault(name, {{"throttle", 256 * 1024}});

  for (int round = 0; round < 3; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must never leave this block, or it would go on running the test as a second copy.
    // It ends with _exit, which skips exit handlers and static destructors inherited from the
    // parent.
    if (child == 0) {
      RecordingCallback ignored;
      std::vector<std::unique_ptr<CDownloader>> downloaders;
      std::vector<std::thread> threads;
      for (int i = 0; i < 2; ++i) {
        downloaders.push_back(
            std::make_unique<CDownloader>(store_->FileUrl(kKilled[i]), kKilled[i], i, &ignored));
        downloaders.back()->SetCaFile(store_->CaFile());
        downloaders.back()->SetRetryDelays({10ms, 10ms, 10ms, 10ms, 10ms});
      }
      for (auto& downloader : downloaders) {
        // StartOrResume blocks until its transfer ends, so each file needs a thread. The pointer
        // is captured by value because the loop variable is gone by the time the thread runs.
        threads.emplace_back([d = downloader.get()] { d->StartOrResume(); });
      }
      for (auto& thread : threads) thread.join();
      ::_exit(0);
    }
    // Killed at a random moment once both files are under way (the first time, once both have
    // recorded some of their bytes, so that the rerun has something to resume from): while
    // records are written, connections open and pieces are stolen.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    bool underWay = false;
    while (!underWay && std::chrono::steady_clock::now() < deadline) {
      underWay = std::all_of(std::begin(kKilled), std::end(kKilled), [&](const std::string& name) {
        const auto record = download::ReadRangeRecord(dir_ / (name + ".tmp"));
        // In later rounds the record left by the round before is enough, so the wait may end at
        // once and the random delay alone places the kill.
        return record && (round > 0 || !record->done.empty());
      });
      if (!underWay) std::this_thread::sleep_for(10ms);
    }
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 1200)(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Checked only after the kill and waitpid, so a failed round leaves no child behind. Waiting
    // also ensures that nobody is still writing when the records are read.
    ASSERT_TRUE(underWay) << "round " << round << ": the files never started within a minute";
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the run ended before the kill";
    for (const std::string& name : kKilled) {
      EXPECT_TRUE(RecordedSpansHold(dir_, name)) << "round " << round;
    }
  }

  // The rerun, unthrottled, in this process: it resumes from the records and ends whole.
  for (const std::string& name : kKilled) store_->SetFileFault(name, json::object());
  store_->ClearRequests();
  RecordingCallback callback;
  std::vector<std::unique_ptr<CDownloader>> downloaders;
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i) {
    downloaders.push_back(
        std::make_unique<CDownloader>(store_->FileUrl(kKilled[i]), kKilled[i], i, &callback));
    downloaders.back()->SetCaFile(store_->CaFile());
    // The killed runs had no digest; the rerun has one, so a wrong byte kept from an earlier run
    // would fail the transfer itself as well as the comparison below.
    downloaders.back()->SetExpectedSha256(
        testsupport::Sha256Hex(testsupport::GeneratedFileBytes(kKilled[i], 0, kLargeSize)));
  }
  for (auto& downloader : downloaders) {
    threads.emplace_back([d = downloader.get()] { d->StartOrResume(); });
  }
  // Both threads report to the same callback, so its states are read only after both have ended.
  for (auto& thread : threads) thread.join();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(callback.States(i), (std::vector<int>{100, 0})) << kKilled[i];
    EXPECT_TRUE(EqualsGeneratedFile(dir_ / kKilled[i], kKilled[i], kLargeSize)) << kKilled[i];
    EXPECT_GT(downloaders[static_cast<std::size_t>(i)]->ResumeOffset(), 0)
        << kKilled[i] << ": the rerun did not resume from the killed runs' bytes";
    EXPECT_FALSE(std::filesystem::exists(dir_ / (kKilled[i] + ".tmp.meta"))) << kKilled[i];
  }
}
#endif

}  // namespace
}  // namespace downloadtest
