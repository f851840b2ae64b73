// An order with the names real buyers and careless stores bring, through the download list in a
// Chinese save folder with a space: each entry ends as the name rule says, every delivered file
// is whole under its own name, and nothing else is left in the folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "demo_store.h"
#include "download/downloader.h"
#include "download/local_files.h"
#include "download/save_folder.h"
#include "sha256_hex.h"
#include "transfer_set_support.h"
#include "transfer_support.h"

namespace downloadtest {
namespace {

using namespace std::chrono_literals;
using download::TransferFailure;
using nlohmann::json;

constexpr std::uint64_t kSize = 150000;

std::string NameOfBytes(std::size_t n, char fill) { return std::string(n - 4, fill) + ".bin"; }

std::filesystem::path Utf8Path(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

struct Entry {
  std::string name;
  int state;                // the row's last state
  TransferFailure failure;  // why it failed (None when done)
};

TEST(TransferNameRuleTest, AnOrderOfAwkwardNamesEndsAsTheRuleSays) {
  const int done = CDownloader::StateDone;
  const int failed = CDownloader::StateFailed;
  const std::vector<Entry> entries = {
      {"游戏.bin", done, TransferFailure::None},
      {"\xc3\x89.bin", done, TransferFailure::None},       // É.bin
      {"\xc3\xa9.bin", failed, TransferFailure::Refused},  // é.bin: É.bin on Windows
      {"b.bin", done, TransferFailure::None},
      {"b.bin ", failed, TransferFailure::Refused},   // b.bin on Windows
      {"a.bin.", failed, TransferFailure::Refused},   // a.bin on Windows
      {"nul.bin", failed, TransferFailure::Refused},  // a device on Windows
      {"aux", failed, TransferFailure::Refused},
      {"what?.bin", failed, TransferFailure::Refused},
      {"\xe5\x8c\x85-\xf0\x9f\x93\xa6.bin", done, TransferFailure::None},  // no ANSI page holds it
      {NameOfBytes(250, 'l'), done, TransferFailure::None},
      {NameOfBytes(255, 'm'), done, TransferFailure::None},
      {NameOfBytes(256, 'n'), failed, TransferFailure::NameTooLong},
  };
  json files = json::array();
  std::set<std::string> served;
  for (const Entry& entry : entries) {
    if (entry.state == done && served.insert(entry.name).second) {
      files.push_back({{"name", entry.name}, {"file", entry.name}, {"size", kSize}});
    }
  }
  const auto store = testsupport::DemoStore::Start(json{{"files", files}});
  ScratchFolder scratch("name-rule");
  const std::filesystem::path folder = scratch.Path() / Utf8Path("我的 游戏");
  download::SetSaveFolder(Utf8Of(folder));

  std::vector<download::TransferFile> list;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Refused entries are never asked for; their address may as well be a served one.
    const std::string& served = entries[i].state == done ? entries[i].name : entries[0].name;
    list.push_back({static_cast<int>(i), store->FileUrl(served), entries[i].name, {}});
  }
  SetDriver driver(list, store->CaFile(), download::TransferSet::DefaultRetryDelays());
  driver.Set().StartAll();
  ASSERT_TRUE(driver.PumpUntil([&] { return driver.AllFinishedReports() > 0; }, 60s))
      << driver.Set().FinishedCount() << " of " << list.size() << " files finished";

  std::map<int, TransferFailure> failures;
  for (const auto& event : driver.Events()) {
    if (event.kind == download::TransferEvent::Kind::State && event.code == failed) {
      failures[event.index] = event.failure;
    }
  }
  std::set<std::string> expectedOnDisk;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& entry = entries[i];
    const int index = static_cast<int>(i);
    ASSERT_FALSE(driver.States(index).empty()) << entry.name;
    EXPECT_EQ(driver.States(index).back(), entry.state) << '"' << entry.name << '"';
    if (entry.state == failed) {
      EXPECT_EQ(failures[index], entry.failure) << '"' << entry.name << '"';
      continue;
    }
    expectedOnDisk.insert(entry.name);
    EXPECT_TRUE(EqualsGeneratedFile(folder / Utf8Path(entry.name), entry.name, kSize))
        << entry.name;
  }
  std::set<std::string> onDisk;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    onDisk.insert(Utf8Of(item.path().filename()));
  }
  EXPECT_EQ(onDisk, expectedOnDisk) << "no partial file, record or refused name is left";
}

// A save folder whose path runs past MAX_PATH (Windows' classic limit of 260 characters) still
// takes its files, with a name near the longest one folder entry holds.
TEST(TransferNameRuleTest, AFolderPastTheClassicPathLimitTakesItsFiles) {
  const std::string name = NameOfBytes(200, 'p');
  const auto store = testsupport::DemoStore::Start(
      json{{"files", json::array({{{"name", "deep"}, {"file", name}, {"size", kSize}}})}});
  ScratchFolder scratch("long-path");
  std::string folder = Utf8Of(scratch.Path());
  for (int level = 0; level < 6; ++level) {
    folder += "/存档 folder " + std::string(40, static_cast<char>('a' + level));
  }
  ASSERT_GT(folder.size() + name.size(), 400U);
  download::SetSaveFolder(folder);
  RecordingCallback callback;
  CDownloader downloader(store->FileUrl(name), name, 0, &callback);
  downloader.SetCaFile(store->CaFile());
  // The engine checks the bytes itself: the standard library's file calls of MinGW stop at
  // MAX_PATH, the engine's do not.
  downloader.SetExpectedSha256(
      testsupport::Sha256Hex(testsupport::GeneratedFileBytes(name, 0, kSize)));
  downloader.StartOrResume();
  EXPECT_EQ(callback.States(0).back(), CDownloader::StateDone)
      << "failure " << static_cast<int>(downloader.Failure());
  EXPECT_EQ(download::RegularFileSize(download::JoinFolderAndName(folder, name)),
            static_cast<std::int64_t>(kSize));
}

}  // namespace
}  // namespace downloadtest
