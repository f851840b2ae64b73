// Files whose store names their SHA-256: the bytes are checked before the file takes its final
// name, wrong bytes are fetched once more from byte 0 and then fail the file, and a resume hashes
// what was kept. One table against the demo store; every row states the requests it takes and
// what is on disk afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "demo_store.h"
#include "download/downloader.h"
#include "download/resume_plan.h"
#include "download/save_folder.h"
#include "sha256_hex.h"
#include "transfer_support.h"

namespace downloadtest {
namespace {

using nlohmann::json;

constexpr std::uint64_t kSize = 300000;
constexpr std::uint64_t kPartial = 100000;
const std::string kFile = "checked.bin";

class TransferDigestTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    store_ = testsupport::DemoStore::Start(
                 json{{"files", {{{"name", "checked"}, {"file", kFile}, {"size", kSize}}}}})
                 .release();
  }
  static void TearDownTestSuite() {
    delete store_;
    store_ = nullptr;
  }

  // Runs the file's pool task synchronously, the way a pool worker does.
  static std::unique_ptr<CDownloader> Download(const ScratchFolder& dir, const std::string& sha256,
                                               RecordingCallback& callback) {
    download::SetSaveFolder(dir.Path().string());
    auto downloader = std::make_unique<CDownloader>(store_->FileUrl(kFile), kFile, 0, &callback);
    downloader->SetCaFile(store_->CaFile());
    downloader->SetExpectedSha256(sha256);
    downloader->StartOrResume();
    return downloader;
  }

  static testsupport::DemoStore* store_;
};

testsupport::DemoStore* TransferDigestTest::store_ = nullptr;

struct DigestCase {
  const char* label;
  std::function<void(const ScratchFolder&)> prepare;  // what an earlier run left on disk
  json fault;                                         // the store during the run under test
  int lastState;
  download::TransferFailure failure;
  // Requests of the file during the run: from byte 0 (no Range, or the probe's bytes=0-0 never
  // counted) and resumes (a Range from the kept prefix on).
  int wholeRequests;
  int resumes;
  bool withDigest = true;
};

TEST_F(TransferDigestTest, BytesAreCheckedBeforeTheFileTakesItsName) {
  const std::string good = testsupport::GeneratedFileBytes(kFile, 0, kSize);
  const std::string digest = testsupport::Sha256Hex(good);
  std::string corrupt = good;
  corrupt[0] = static_cast<char>(corrupt[0] ^ 0x01);
  const std::string tmpName = kFile + ".tmp";
  // A partial file without a version record (resumed by its length alone).
  const auto keptPrefix = [&](const std::string& bytes) {
    return [&, bytes](const ScratchFolder& dir) { WriteWholeFile(dir / tmpName, bytes); };
  };
  using download::TransferFailure;
  const DigestCase cases[] = {
      {"nothing on disk, the bytes match", {}, json::object(), 0, TransferFailure::None, 1, 0},
      {"wrong bytes once, the second fetch matches",
       {},
       {{"corrupt", true}, {"times", 1}},
       0,
       TransferFailure::None,
       2,
       0},
      {"wrong bytes twice", {}, {{"corrupt", true}}, 600, TransferFailure::DigestMismatch, 2, 0},
      {"no length announced, wrong bytes once",
       {},
       {{"corrupt", true}, {"times", 1}, {"no_length", true}},
       0,
       TransferFailure::None,
       2,
       0},
      {"resume: the kept prefix is hashed first", keptPrefix(good.substr(0, kPartial)),
       json::object(), 0, TransferFailure::None, 0, 1},
      {"resume onto a kept prefix of wrong bytes: fetched anew",
       keptPrefix(corrupt.substr(0, kPartial)), json::object(), 0, TransferFailure::None, 1, 1},
      {"complete partial file of wrong bytes: fetched anew", keptPrefix(corrupt), json::object(), 0,
       TransferFailure::None, 1, 0},
      {"final file of the right size and wrong bytes: fetched anew",
       [&](const ScratchFolder& dir) { WriteWholeFile(dir / kFile, corrupt); }, json::object(), 0,
       TransferFailure::None, 1, 0},
      {"no digest named: the bytes are taken as they come",
       {},
       {{"corrupt", true}},
       0,
       TransferFailure::None,
       1,
       0,
       false},
  };
  for (const DigestCase& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchFolder dir("digest");
    if (c.prepare) c.prepare(dir);
    store_->SetFileFault(kFile, c.fault);
    store_->ClearRequests();
    RecordingCallback callback;
    const auto downloader = Download(dir, c.withDigest ? digest : std::string(), callback);
    store_->SetFileFault(kFile, json::object());

    const std::vector<int> states = callback.States(0);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), c.lastState);
    EXPECT_EQ(downloader->Failure(), c.failure);
    int wholeRequests = 0;
    int resumes = 0;
    for (const auto& request : store_->Requests()) {
      const std::string range = request.Header("Range");
      if (range == "bytes=" + std::to_string(kPartial) + "-") {
        ++resumes;
      } else if (range.empty()) {
        ++wholeRequests;
      }
    }
    EXPECT_EQ(wholeRequests, c.wholeRequests);
    EXPECT_EQ(resumes, c.resumes);

    if (c.lastState == 0) {
      const std::string expected = c.withDigest ? good : [&] {
        std::string served = good;
        served[kSize / 2] = static_cast<char>(served[kSize / 2] ^ 0xFF);
        return served;
      }();
      EXPECT_TRUE(ReadWholeFile(dir / kFile) == expected) << "the final file is not the store's";
    } else {
      EXPECT_FALSE(std::filesystem::exists(dir / kFile)) << "wrong bytes took the final name";
    }
    EXPECT_FALSE(std::filesystem::exists(dir / tmpName)) << "wrong bytes were kept to resume";
    EXPECT_FALSE(std::filesystem::exists(download::ValidatorPath(dir / tmpName)));
  }
}

}  // namespace
}  // namespace downloadtest
