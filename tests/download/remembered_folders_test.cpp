// What a run leaves for the next one about where downloads go: the folder chosen last and each
// order's folder, in a small settings file that a crash cannot leave half-written and that is
// read with care (missing, empty, damaged or oversized: nothing remembered).
#include "download/remembered_folders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;
using download::FolderMemory;

fs::path FreshFolder(const std::string& name) {
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  const fs::path folder =
      fs::temp_directory_path() / ("tarnwick-" + name + "-" + std::to_string(stamp));
  fs::remove_all(folder);
  return folder;
}

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

TEST(RememberedFolders, TheFileReadsBackAndADamagedOneMeansNothingRemembered) {
  const FolderMemory memory{"/mnt/t/我的 游戏",
                            {{"H0000000001", "/mnt/t/pick"}, {"H0000000002", "D:\\Games"}}};
  const std::string text = download::FormatFolderMemory(memory);
  EXPECT_EQ(download::ParseFolderMemory(text), memory);
  EXPECT_EQ(download::ParseFolderMemory("tarnwick save folders 1\n"), FolderMemory{});

  const std::string header = "tarnwick save folders 1\n";
  const struct {
    const char* what;
    std::string text;
  } damaged[] = {
      {"empty", ""},
      {"another program's file", "[settings]\nfolder=/tmp\n"},
      {"cut inside the header", "tarnwick save fol"},
      {"cut inside the last line", text.substr(0, text.size() - 3)},
      {"a later format", "tarnwick save folders 2\nfolder\t/tmp\n"},
      {"an unknown line", header + "colour\tred\n"},
      {"a folder line without its folder", header + "folder\t\n"},
      {"an order line without its folder", header + "order\tH0000000001\n"},
      {"an order line with one field too many", header + "order\tH1\t/a\t/b\n"},
      {"zero bytes", std::string(40, '\0')},
      {"longer than a reader takes",
       header + "folder\t/" + std::string(download::kLongestFolderMemory, 'x') + "\n"},
  };
  for (const auto& c : damaged) {
    EXPECT_EQ(download::ParseFolderMemory(c.text), std::nullopt) << c.what;
  }
}

TEST(RememberedFolders, KeptInTheSettingsFolderAcrossRuns) {
  const fs::path settings = FreshFolder("settings") / "config" / "tarnwick";
  const std::string picked = "/mnt/t/我的 游戏";

  // First run: nothing there yet; the choice creates the folder and the file.
  download::UseFolderMemoryIn(Utf8(settings));
  EXPECT_EQ(download::RememberedFolders(), FolderMemory{});
  ASSERT_TRUE(download::RememberChosenFolder(picked));
  ASSERT_TRUE(download::RememberOrderFolder("H0000000001", picked));
  const fs::path file = settings / "save-folders";
  ASSERT_TRUE(fs::is_regular_file(file));
  // Nothing is left beside the file from writing it.
  EXPECT_EQ(std::distance(fs::directory_iterator(settings), fs::directory_iterator()), 1);
#ifndef _WIN32
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "the user's folders are the user's own";
#endif

  // Second run: read back.
  download::UseFolderMemoryIn({});
  EXPECT_EQ(download::RememberedFolders(), FolderMemory{});
  download::UseFolderMemoryIn(Utf8(settings));
  EXPECT_EQ(download::RememberedFolders().lastFolder, picked);
  EXPECT_EQ(download::RememberedOrderFolder("H0000000001"), picked);
  EXPECT_EQ(download::RememberedOrderFolder("H0000000009"), std::nullopt);

  // A file damaged since (a crash of another writer, a disk fault): the run starts as the first.
  for (const std::string& damage : {std::string(), std::string("\x89PNG\r\n\x1a\n", 8),
                                    std::string("tarnwick save folders 1\nfolder\t/a")}) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << damage;
    download::UseFolderMemoryIn(Utf8(settings));
    EXPECT_EQ(download::RememberedFolders(), FolderMemory{}) << damage.size() << " bytes";
  }
  // and is whole again with the next choice.
  ASSERT_TRUE(download::RememberChosenFolder(picked));
  download::UseFolderMemoryIn(Utf8(settings));
  EXPECT_EQ(download::RememberedFolders().lastFolder, picked);
  download::UseFolderMemoryIn({});
  fs::remove_all(settings.parent_path().parent_path());
}

TEST(RememberedFolders, OrdersAreBoundedNewestKeptAndValuesALineCannotHoldAreRefused) {
  const fs::path settings = FreshFolder("orders");
  download::UseFolderMemoryIn(Utf8(settings));
  for (std::size_t i = 0; i < download::kRememberedOrders + 6; ++i) {
    ASSERT_TRUE(download::RememberOrderFolder("H" + std::to_string(i), "/f/" + std::to_string(i)));
  }
  // Started again: moves to the newest place, with its new folder.
  ASSERT_TRUE(download::RememberOrderFolder("H10", "/g/10"));
  download::UseFolderMemoryIn(Utf8(settings));
  const FolderMemory read = download::RememberedFolders();
  ASSERT_EQ(read.orders.size(), download::kRememberedOrders);
  EXPECT_EQ(read.orders.front().first, "H6");  // H0-H5 went; H10 moved, taking no new place
  EXPECT_EQ(read.orders.back(), (std::pair<std::string, std::string>{"H10", "/g/10"}));
  EXPECT_EQ(download::RememberedOrderFolder("H0"), std::nullopt);

  // Long folders: the oldest orders give way, so a reader still takes the file.
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(download::RememberOrderFolder("L" + std::to_string(i),
                                              "/" + std::string(4000, 'a' + i % 26)));
  }
  download::UseFolderMemoryIn(Utf8(settings));
  EXPECT_EQ(download::RememberedOrderFolder("L39"), "/" + std::string(4000, 'a' + 39 % 26));

  // A line break or a tab would make another line of the file: not kept.
  EXPECT_FALSE(download::RememberChosenFolder("/tmp/a\nfolder\t/etc"));
  EXPECT_FALSE(download::RememberOrderFolder("H1\torder", "/tmp"));
  EXPECT_FALSE(download::RememberChosenFolder(""));
  download::UseFolderMemoryIn(Utf8(settings));
  EXPECT_EQ(download::RememberedFolders().lastFolder, "");
  download::UseFolderMemoryIn({});
  fs::remove_all(settings);
}

TEST(RememberedFolders, ARememberedFolderThatIsGoneFallsBackAndIsNamed) {
  const fs::path root = FreshFolder("start");
  fs::create_directories(root / "pick");
  const std::string pick = Utf8(root / "pick");
  const std::string gone = Utf8(root / "unplugged");
  EXPECT_EQ(download::PickStartFolder(pick, "/default").folder, pick);
  EXPECT_EQ(download::PickStartFolder(pick, "/default").gone, "");
  EXPECT_EQ(download::PickStartFolder(gone, "/default").folder, "/default");
  EXPECT_EQ(download::PickStartFolder(gone, "/default").gone, gone);
  EXPECT_EQ(download::PickStartFolder("", "/default").folder, "/default");
  EXPECT_EQ(download::PickStartFolder("", "/default").gone, "");
  fs::remove_all(root);
}

}  // namespace
