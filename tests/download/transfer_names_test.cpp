// File names that the ANSI code page cannot hold. On Windows the engine's paths are UTF-8 and
// reach the disk through the wide-character file functions (platform/files.h), so such a name
// arrives intact; on Linux names are bytes and arrive as they are.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "demo_store.h"
#include "download/downloader.h"
#include "download/save_folder.h"
#include "transfer_support.h"

namespace downloadtest {
namespace {

using nlohmann::json;

constexpr std::uint64_t kSize = 200000;
// Chinese, Cyrillic and a character beyond the Basic Multilingual Plane (a surrogate pair in
// UTF-16): no ANSI code page holds all three.
const std::string kName = "\xe5\x8c\x85-\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb-\xf0\x9f\x93\xa6.bin";

// The path of a UTF-8 name, whatever the standard library takes a narrow path to be.
std::filesystem::path Utf8Path(const std::filesystem::path& folder, const std::string& name) {
  return folder / std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TransferNamesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    store_ = testsupport::DemoStore::Start(
                 json{{"files", {{{"name", "named"}, {"file", kName}, {"size", kSize}}}}})
                 .release();
  }
  static void TearDownTestSuite() {
    delete store_;
    store_ = nullptr;
  }

  std::unique_ptr<CDownloader> Download(const ScratchFolder& dir) {
    download::SetSaveFolder(dir.Path().string());
    auto downloader = std::make_unique<CDownloader>(store_->FileUrl(kName), kName, 0, &callback_);
    downloader->SetCaFile(store_->CaFile());
    downloader->StartOrResume();
    return downloader;
  }

  static testsupport::DemoStore* store_;
  RecordingCallback callback_;
};

testsupport::DemoStore* TransferNamesTest::store_ = nullptr;

TEST_F(TransferNamesTest, TheNameIsOutsideTheAnsiCodePage) {
#ifdef _WIN32
  const std::wstring wide = Utf8Path({}, kName).wstring();
  BOOL usedDefault = FALSE;
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), static_cast<int>(wide.size()),
                      nullptr, 0, nullptr, &usedDefault);
  EXPECT_TRUE(usedDefault) << "code page " << GetACP() << " holds the name";
  // scripts/test-windows runs these tests under the code pages of Western and Chinese Windows
  // (LANG for Wine) and names the one each run must see.
  if (const char* expected = std::getenv("TARNWICK_EXPECT_ACP")) {
    EXPECT_EQ(std::to_string(GetACP()), expected) << "Wine did not take the code page from LANG";
  }
#else
  GTEST_SKIP() << "Linux names are bytes: no code page stands between them and the disk";
#endif
}

TEST_F(TransferNamesTest, AFileArrivesUnderItsName) {
  ScratchFolder dir("names-whole");
  Download(dir);
  EXPECT_EQ(callback_.States(0).back(), CDownloader::StateDone);
  const auto file = Utf8Path(dir.Path(), kName);
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(ReadFile(file), testsupport::GeneratedFileBytes(kName, 0, kSize));
  EXPECT_FALSE(std::filesystem::exists(Utf8Path(dir.Path(), kName + ".tmp")));
}

TEST_F(TransferNamesTest, APartialFileUnderTheNameIsResumedAndReplacesAnOldFinalFile) {
  ScratchFolder dir("names-resume");
  const std::string head = testsupport::GeneratedFileBytes(kName, 0, 70000);
  std::ofstream(Utf8Path(dir.Path(), kName + ".tmp"), std::ios::binary) << head;
  std::ofstream(Utf8Path(dir.Path(), kName), std::ios::binary) << "an older, shorter file";
  store_->ClearRequests();
  Download(dir);
  EXPECT_EQ(callback_.States(0).back(), CDownloader::StateDone);
  EXPECT_EQ(ReadFile(Utf8Path(dir.Path(), kName)),
            testsupport::GeneratedFileBytes(kName, 0, kSize));
  bool resumed = false;
  for (const auto& request : store_->Requests()) {
    resumed = resumed || request.Header("Range") == "bytes=70000-";
  }
  EXPECT_TRUE(resumed);
}

}  // namespace
}  // namespace downloadtest
