// Single transfers against the demo store over TLS: what is on disk before, what the server does,
// and what the engine reports and leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "demo_store.h"
#include "download/downloader.h"
#include "download/resume_plan.h"
#include "download/save_folder.h"
#include "transfer_support.h"

namespace downloadtest {
namespace {

using nlohmann::json;

// Larger than each fault offset and partial length used below, so those transfers break off or
// resume inside the file.
constexpr std::uint64_t kSize = 300000;

// The store is shared by the suite, while callback_ and boxes_ start empty in each test because
// gtest builds a new fixture object. Recorded requests and faults therefore outlive a test: clear
// the requests before counting them.
class TransferTest : public ::testing::Test {
 protected:
  // Faults are tied to file names, so a case picks the server's behaviour by picking its file.
  // whole.bin starts without a fault.
  static void SetUpTestSuite() {
    const json scenario = {
        {"files",
         {{{"name", "whole"}, {"file", "whole.bin"}, {"size", kSize}},
          {{"name", "no length"},
           {"file", "nolength.bin"},
           {"size", kSize},
           {"fault", {{"no_length", true}}}},
          {{"name", "207"}, {"file", "s207.bin"}, {"size", kSize}, {"fault", {{"status", 207}}}},
          {{"name", "ranges answered from byte 0"},
           {"file", "fromzero.bin"},
           {"size", kSize},
           {"fault", {{"range_reply", "from_zero"}}}},
          {{"name", "ranges ignored"},
           {"file", "norange.bin"},
           {"size", kSize},
           {"fault", {{"ignore_range", true}}}},
          {{"name", "reset"},
           {"file", "reset.bin"},
           {"size", kSize},
           {"fault", {{"reset_at", 100000}}}},
          {{"name", "stall"},
           {"file", "stall.bin"},
           {"size", kSize},
           {"fault", {{"stall_at", 50000}, {"stall_seconds", 0}}}},
          {{"name", "missing"},
           {"file", "status404.bin"},
           {"size", kSize},
           {"fault", {{"status", 404}}}}}}};
    // The static raw pointer takes over ownership here; TearDownTestSuite deletes it.
    store_ = testsupport::DemoStore::Start(scenario).release();
  }
  static void TearDownTestSuite() {
    delete store_;
    store_ = nullptr;
  }

  // Runs the pool task of one file synchronously, the way a pool worker would.
  std::unique_ptr<CDownloader> Download(const std::string& folder, const std::string& file,
                                        const std::string& name) {
    // The folder is set through a free function, not on the downloader, so each run sets it again
    // for its own scratch folder.
    download::SetSaveFolder(folder);
    auto downloader = std::make_unique<CDownloader>(store_->FileUrl(file), name, 0, &callback_);
    downloader->SetCaFile(store_->CaFile());
    // The box handler and the callback pointer refer to this fixture, so the returned downloader
    // must not outlive the test.
    downloader->SetReportBox([this](download::EngineBox box) { boxes_.push_back(box); });
    // The run has ended when this returns, which is why the tests read States directly instead of
    // using WaitForState.
    downloader->StartOrResume();
    return downloader;
  }

  // Size probes count too, since the method and the Range header are not looked at.
  std::vector<testsupport::RecordedRequest> RequestsFor(const std::string& file) const {
    std::vector<testsupport::RecordedRequest> matching;
    for (auto& request : store_->Requests()) {
      if (request.path == "/files/" + file) {
        matching.push_back(request);
      }
    }
    return matching;
  }

  static testsupport::DemoStore* store_;
  RecordingCallback callback_;
  std::vector<download::EngineBox> boxes_;
};

testsupport::DemoStore* TransferTest::store_ = nullptr;

enum class Outcome {
  Generated,     // the final file holds the store's bytes, no temporary file left
  PreparedKept,  // the final file holds the bytes prepared before the run (nothing fetched)
  Failed,        // no final file; the temporary file keeps what arrived
  Nothing,       // no file at all
};

struct LocalCase {
  const char* label;
  const char* file;
  // Puts files into the folder before the run; returns the bytes expected for PreparedKept.
  std::function<std::string(const ScratchFolder&, const std::string& name)> prepare;
  // The exact sequence for index 0: 100 then 0 for a finished file, 100 then 600 for one that
  // broke off, 600 alone for one that never got going.
  std::vector<int> states;
  Outcome outcome;
  // Without a value the temporary file's size is not checked; the same goes for the request count
  // below.
  std::optional<std::uint64_t> keptTemporaryBytes = std::nullopt;
  std::optional<std::size_t> requests = std::nullopt;  // a probe included
  bool probeBox = false;  // the size probe failed: its box comes before the 600
};

std::string Nothing(const ScratchFolder&, const std::string&) { return {}; }

// Each case prepares a folder, runs one download and compares states, boxes, files and requests.
// Prepared files are filled with 'y' or 'z', so the content afterwards shows whether they were
// kept or replaced.
TEST_F(TransferTest, LocalStateAndServerBehaviourDecideTheOutcome) {
  const LocalCase cases[] = {
      {"fresh download: one request, no probe",
       "whole.bin",
       Nothing,
       {100, 0},
       Outcome::Generated,
       std::nullopt,
       1},
      {"final file of the probed size is kept",
       "whole.bin",
       [](const ScratchFolder& dir, const std::string& name) {
         // The right size with the wrong content: the 'z' bytes survive because the size alone
         // decides that the file is complete.
         const std::string bytes(kSize, 'z');
         WriteWholeFile(dir / name, bytes);
         // Must still be 7 bytes long afterwards: keeping the final file leaves the temporary one
         // alone.
         WriteWholeFile(dir / (name + ".tmp"), "partial");
         return bytes;
       },
       {100, 0},
       Outcome::PreparedKept,
       7,
       1},
      {"final file of another size is replaced",
       "whole.bin",
       [](const ScratchFolder& dir, const std::string& name) {
         // 10 bytes against the store's 300000, so the file does not pass for complete.
         WriteWholeFile(dir / name, std::string(10, 'z'));
         return std::string();
       },
       {100, 0},
       Outcome::Generated},
      {"temporary file of the probed size takes the final name",
       "whole.bin",
       [](const ScratchFolder& dir, const std::string& name) {
         // Already 300000 bytes long, so the one request allowed is the probe. Finding the 'y'
         // bytes under the final name shows that no body was fetched over them.
         const std::string bytes(kSize, 'y');
         WriteWholeFile(dir / (name + ".tmp"), bytes);
         return bytes;
       },
       {100, 0},
       Outcome::PreparedKept,
       std::nullopt,
       1},
      {"temporary file larger than the probed size starts over",
       "whole.bin",
       [](const ScratchFolder& dir, const std::string& name) {
         // 300010 bytes cannot be a prefix of a 300000-byte file, so nothing of it may be reused.
         WriteWholeFile(dir / (name + ".tmp"), std::string(kSize + 10, 'y'));
         return std::string();
       },
       {100, 0},
       Outcome::Generated,
       std::nullopt,
       2},
      {"server ignoring the range: its whole answer is the file from byte 0",
       "norange.bin",
       [](const ScratchFolder& dir, const std::string& name) {
         // Appending the full answer to these 1000 bytes would give 301000 bytes beginning with
         // 'y'; the size check in EqualsGeneratedFile would catch that.
         WriteWholeFile(dir / (name + ".tmp"), std::string(1000, 'y'));
         return std::string();
       },
       {100, 0},
       Outcome::Generated,
       std::nullopt,
       1},
      {"partial file of an older version: the new one comes whole in the same request",
       "whole.bin",
       [](const ScratchFolder& dir, const std::string& name) {
         WriteWholeFile(dir / (name + ".tmp"), std::string(1000, 'y'));
         // The version record lies beside the partial file, quoted like an HTTP entity tag. When
         // If-Range names a version the server no longer has, it answers with the full body
         // instead of the range, which is why one request is enough.
         WriteWholeFile(dir / (name + ".tmp.meta"), "\"older\"");
         return std::string();
       },
       {100, 0},
       Outcome::Generated,
       std::nullopt,
       1},
      {"resume answered from another offset: one restart from byte 0",
       "fromzero.bin",
       [](const ScratchFolder& dir, const std::string& name) {
         // The answer starts at byte 0 though byte 1000 was asked for, so it cannot be joined to
         // the partial file. The two requests are the resume and the restart.
         WriteWholeFile(dir / (name + ".tmp"), std::string(1000, 'y'));
         return std::string();
       },
       {100, 0},
       Outcome::Generated,
       std::nullopt,
       2},
      {"no length announced: fetched until the body ends",
       "nolength.bin",
       Nothing,
       {100, 0},
       Outcome::Generated,
       std::nullopt,
       1},
      {"status 207 fails the probe; nothing is written",
       "s207.bin",
       Nothing,
       {600},
       Outcome::Nothing,
       std::nullopt,
       1,
       true},
      {"status 404 fails the probe; nothing is written",
       "status404.bin",
       Nothing,
       {600},
       Outcome::Nothing,
       std::nullopt,
       1,
       true},
      {"connection reset mid-body fails and keeps what arrived",
       "reset.bin",
       Nothing,
       {100, 600},
       Outcome::Failed,
       100000},
      {"stalled transfer fails through the low-speed limit",
       "stall.bin",
       Nothing,
       {100, 600},
       Outcome::Failed,
       50000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Destroyed at the end of each pass, so the next case can use the same name and still start
    // with an empty folder.
    ScratchFolder dir("local");
    const std::string name = "target.bin";
    const std::string prepared = c.prepare(dir, name);
    callback_.Clear();
    // The shared store still holds the previous case's requests, which would spoil the count
    // below.
    store_->ClearRequests();

    auto downloader = Download(dir.Path().string(), c.file, name);

    EXPECT_EQ(callback_.States(0), c.states);
    EXPECT_EQ(boxes_.size(), c.probeBox ? 1u : 0u);
    // boxes_ belongs to the fixture, not to the case, so it is emptied here for the next pass.
    boxes_.clear();
    const std::string finalPath = dir / name;
    const std::string temporaryPath = dir / (name + ".tmp");
    switch (c.outcome) {
      case Outcome::Generated:
        EXPECT_TRUE(EqualsGeneratedFile(finalPath, c.file, kSize));
        EXPECT_FALSE(std::filesystem::exists(temporaryPath));
        break;
      case Outcome::PreparedKept:
        EXPECT_EQ(ReadWholeFile(finalPath), prepared);
        break;
      case Outcome::Failed:
        EXPECT_FALSE(std::filesystem::exists(finalPath));
        EXPECT_TRUE(std::filesystem::exists(temporaryPath));
        break;
      case Outcome::Nothing:
        // An empty folder also rules out a leftover temporary file or version record. The remote
        // size stays at -1 because the probe never learned it.
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
        EXPECT_EQ(downloader->RemoteSize(), -1);
        break;
    }
    if (c.keptTemporaryBytes) {
      // ASSERT leaves the whole test, so a wrong size here also skips the remaining cases.
      ASSERT_EQ(std::filesystem::file_size(temporaryPath), *c.keptTemporaryBytes);
      // 7 is the length of the hand-written "partial", which is not store content. The other kept
      // sizes, 100000 and 50000, must be a true prefix of the generated file.
      EXPECT_TRUE(*c.keptTemporaryBytes == 7 ||
                  MatchesGenerated(temporaryPath, c.file, 0, *c.keptTemporaryBytes));
    }
    if (c.requests) {
      EXPECT_EQ(RequestsFor(c.file).size(), *c.requests);
    }
  }
}

// Leaves 176543 of the 300000 bytes to fetch. The Range header expected below spells this number
// out, so change both together.
constexpr std::uint64_t kHave = 123457;

TEST_F(TransferTest, PartialTemporaryFileFetchesOnlyTheRestInOneRequest) {
  struct Case {
    const char* label;
    // Leaves kHave bytes of whole.bin as the partial file; returns the If-Range expected.
    std::function<std::string(const ScratchFolder&)> prepare;
  };
  const Case cases[] = {
      {"partial file without a version record: the length alone guards it",
       [](const ScratchFolder& dir) {
         WriteWholeFile(dir / "whole.bin.tmp",
                        testsupport::GeneratedFileBytes("whole.bin", 0, kHave));
         return std::string();
       }},
      {"partial file cut short by an earlier run: its version guards it",
       [this](const ScratchFolder& dir) {
         // The fault applies once: it cuts the preparing download at kHave and is used up before
         // the resume under test.
         store_->SetFileFault("whole.bin", {{"reset_at", kHave}, {"times", 1}});
         // The returned downloader is destroyed at the end of this statement, so the resume has
         // nothing but the files on disk to go by.
         Download(dir.Path().string(), "whole.bin", "whole.bin");
         EXPECT_EQ(callback_.States(0), (std::vector<int>{100, 600}));
         // The lambda returns a string, so ASSERT cannot be used in it; value_or keeps a missing
         // validator from being dereferenced after the failed EXPECT.
         const auto validator = download::ReadStoredValidator(dir / "whole.bin.tmp");
         EXPECT_TRUE(validator && !validator->empty());
         return validator.value_or("");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchFolder dir("resume");
    // Cleared before prepare, which may check the states of its own run, and again after it, so
    // that run's 100 and 600 do not mix with the resume's states.
    callback_.Clear();
    const std::string ifRange = c.prepare(dir);
    ASSERT_EQ(std::filesystem::file_size(dir / "whole.bin.tmp"), kHave);
    callback_.Clear();
    store_->ClearRequests();

    auto downloader = Download(dir.Path().string(), "whole.bin", "whole.bin");

    EXPECT_EQ(callback_.States(0), (std::vector<int>{100, 0}));
    EXPECT_TRUE(EqualsGeneratedFile(dir / "whole.bin", "whole.bin", kSize));
    const auto requests = RequestsFor("whole.bin");
    ASSERT_EQ(requests.size(), 1u) << "the resume is its own size probe";
    EXPECT_EQ(requests[0].Header("Range"), "bytes=123457-");
    EXPECT_EQ(requests[0].Header("If-Range"), ifRange);
    // Counting the header tells one that was not sent from one sent with an empty value.
    EXPECT_EQ(requests[0].HeaderCount("If-Range"), ifRange.empty() ? 0 : 1);
    // Progress counts the whole file: a resumed file's bar starts where its bytes on disk are,
    // from its very first report, and never goes back.
    double lastReceived = 0;
    // Only the first report is held to kHave. The check against lastReceived then carries that
    // bound to the later ones.
    bool first = true;
    for (const auto& report : callback_.Reports()) {
      if (report.kind == Report::Kind::Progress) {
        EXPECT_EQ(report.announced, static_cast<double>(kSize));
        EXPECT_LE(report.received, report.announced);
        if (first) {
          EXPECT_GE(report.received, static_cast<double>(kHave)) << "the first report";
        }
        first = false;
        EXPECT_GE(report.received, lastReceived);
        lastReceived = report.received;
      }
    }
    // Without a single report the checks in the loop would pass unnoticed.
    EXPECT_FALSE(first) << "no progress was reported";
    EXPECT_EQ(lastReceived, static_cast<double>(kSize));
    EXPECT_EQ(downloader->Total(), static_cast<std::int64_t>(kSize));
    EXPECT_EQ(downloader->RemoteSize(), static_cast<std::int64_t>(kSize));
    EXPECT_EQ(downloader->ResumeOffset(), static_cast<std::int64_t>(kHave));
  }
}

TEST_F(TransferTest, NamesAndAddressesThatLeaveTheFolderAreRefused) {
  ScratchFolder outer("refused");
  // One level below the scratch folder, so a file written through "../x" would land in outer,
  // where the last check finds it.
  const std::string folder = outer / "inner";
  // The first six names are refused with a good address, the last two addresses with a harmless
  // name. The explicit length 3 keeps the zero byte in the name; without it the string would end
  // after "x".
  const std::pair<std::string, std::string> refused[] = {
      {store_->FileUrl("whole.bin"), "../x"},
      {store_->FileUrl("whole.bin"), "a/b"},
      {store_->FileUrl("whole.bin"), ".."},
      {store_->FileUrl("whole.bin"), "."},
      {store_->FileUrl("whole.bin"), ""},
      {store_->FileUrl("whole.bin"), std::string("x\0y", 3)},
      {"file:///etc/hostname", "hostname"},
      {"ftp://127.0.0.1/whole.bin", "whole.bin"},
  };
  for (const auto& [url, name] : refused) {
    SCOPED_TRACE(url + " " + name);
    callback_.Clear();
    download::SetSaveFolder(folder);
    CDownloader downloader(url, name, 0, &callback_);
    downloader.SetCaFile(store_->CaFile());
    downloader.StartOrResume();
    EXPECT_EQ(callback_.States(0), std::vector<int>{600});
    downloader.StartOrResume();  // pressed again: the refusal stands, nothing new happens
    EXPECT_EQ(callback_.States(0), std::vector<int>{600});
  }
  // The save folder was created; nothing was written in it or beside it.
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  // Counts the entries of outer: "inner" alone gives 1, and a file that escaped from it would make
  // 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outer.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(TransferTest, FailedSizeProbeShowsTheBoxThenFails) {
  ScratchFolder dir("probe");
  // A port that was just free: nothing listens there.
  const std::string closed = "https://127.0.0.1:1/files/whole.bin";
  // Both addresses give the same box and state; only Failure() tells an unreachable server from a
  // refused address.
  for (const std::string& url : {closed, std::string()}) {
    boxes_.clear();
    callback_.Clear();
    download::SetSaveFolder(dir.Path().string());
    CDownloader downloader(url, "whole.bin", 0, &callback_);
    downloader.SetReportBox([this](download::EngineBox box) { boxes_.push_back(box); });
    downloader.StartOrResume();
    EXPECT_EQ(boxes_, std::vector<download::EngineBox>{download::EngineBox::SizeUnknown});
    // The row still ends, so the list's end is reached.
    EXPECT_EQ(callback_.States(0), std::vector<int>{CDownloader::StateFailed});
    EXPECT_EQ(downloader.Failure(), url.empty() ? download::TransferFailure::Refused
                                                : download::TransferFailure::Network);
  }
}

TEST_F(TransferTest, UntrustedServerIsRefusedEvenAfterATrustedTransferOnTheSameThread) {
  // First the same server with its CA given, on this thread: what the thread keeps between
  // transfers (handle, connections, sessions, CA stores) must not carry that trust over.
  ScratchFolder trusted("trusted");
  download::SetSaveFolder(trusted.Path().string());
  CDownloader first(store_->FileUrl("whole.bin"), "whole.bin", 0, &callback_);
  first.SetCaFile(store_->CaFile());
  first.StartOrResume();
  // If the trusted transfer did not succeed, the thread would have no trust to carry over and the
  // rest would prove nothing.
  ASSERT_EQ(first.State(), download::TransferState::Done);

  ScratchFolder dir("trust");
  download::SetSaveFolder(dir.Path().string());
  // Index 1 keeps this transfer's reports apart from the first one's in the shared callback.
  CDownloader downloader(store_->FileUrl("whole.bin"), "whole.bin", 1, &callback_);
  // No CA given: the store's own certificate is not in the system trust store.
  std::vector<download::EngineBox> boxes;
  downloader.SetReportBox([&](download::EngineBox box) { boxes.push_back(box); });
  downloader.StartOrResume();
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST_F(TransferTest, SaveFolderIsCreatedAndATrailingSeparatorIgnored) {
  ScratchFolder dir("mkdir");
  // None of the three levels exists yet, and the trailing slash stays in the string handed to
  // SetSaveFolder.
  const std::string folder = dir / "a/b/c/";
  // The returned downloader can be dropped at once because its run is already over.
  Download(folder, "whole.bin", "whole.bin");
  EXPECT_EQ(callback_.States(0), (std::vector<int>{100, 0}));
  EXPECT_TRUE(EqualsGeneratedFile(dir / "a/b/c/whole.bin", "whole.bin", kSize));
}

}  // namespace
}  // namespace downloadtest
