/*
 * Covers the string rules for file names, web addresses and folder paths, then directory creation,
 * file sizes and removal on the real disk. The string tests touch no files. The disk tests each
 * clear their own directory under the system temp directory first, so leftovers of an aborted run
 * cannot change a result.
 */
#include "download/local_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "download/downloader.h"

namespace download {
namespace {

TEST(LocalFilesTest, OnlyPlainNamesStayInsideTheFolder) {
  using namespace std::string_literals;
  // The s suffix on "x\0y" keeps the byte after the null. Without it the string would end at "x",
  // which holds nothing to refuse.
  const std::string refused[] = {"",     ".",   "..",    "../x",        "a/b",
                                 "a\\b", "c:x", "x\0y"s, "/etc/passwd", "..."};
  for (const auto& name : refused) {
    EXPECT_FALSE(IsPlainName(name)) << name;
  }
  // Leading dots alone do not disqualify a name: "..x" passes, while "..." above, made of dots
  // only, is refused.
  for (const std::string name : {"game.zip", "..x", "名字.bin", ".hidden"}) {
    EXPECT_TRUE(IsPlainName(name)) << name;
  }
}

TEST(LocalFilesTest, OnlyWebAddressesAreFetched) {
  EXPECT_TRUE(IsHttpUrl("https://127.0.0.1:8443/f/a.bin"));
  EXPECT_TRUE(IsHttpUrl("HTTP://example.com/a"));
  EXPECT_FALSE(IsHttpUrl("file:///etc/passwd"));
  EXPECT_FALSE(IsHttpUrl("ftp://example.com/a"));
  // A bare prefix test for "http" would let this one through; the scheme has to end right there.
  EXPECT_FALSE(IsHttpUrl("httpx://example.com/a"));
  EXPECT_FALSE(IsHttpUrl("example.com/a"));
  EXPECT_FALSE(IsHttpUrl(""));
}

TEST(LocalFilesTest, FolderAndPathJoining) {
  using namespace std::string_literals;
  EXPECT_EQ(NormaliseFolder("/data/games/"), "/data/games");
  EXPECT_EQ(NormaliseFolder("/data/games"), "/data/games");
  EXPECT_EQ(NormaliseFolder("/"), "/") << "the root keeps its separator";
  EXPECT_EQ(NormaliseFolder("/data\0/junk"s), "/data");
  EXPECT_EQ(JoinFolderAndName("/data", "a.bin"), "/data/a.bin");
  EXPECT_EQ(JoinFolderAndName("/", "a.bin"), "/a.bin");
  // An empty folder must add no separator, or the relative name would turn into "/a.bin" at the
  // root.
  EXPECT_EQ(JoinFolderAndName("", "a.bin"), "a.bin");
}

TEST(LocalFilesTest, CreateDirectoriesMakesTheWholeChain) {
  const auto root = std::filesystem::temp_directory_path() / "tarnwick-mkdirs";
  std::filesystem::remove_all(root);
  CDownloader::CreateDirectories((root / "a" / "b" / "c").string());
  EXPECT_TRUE(std::filesystem::is_directory(root / "a" / "b" / "c"));
  // The trailing slash leaves an empty last component, and "e" must still be created.
  CDownloader::CreateDirectories((root / "d" / "e/").string());
  EXPECT_TRUE(std::filesystem::is_directory(root / "d" / "e"));
  // A file in the way is left alone.
  std::ofstream(root / "file") << "x";
  CDownloader::CreateDirectories((root / "file" / "sub").string());
  EXPECT_TRUE(std::filesystem::is_regular_file(root / "file"));
  std::filesystem::remove_all(root);
}

TEST(LocalFilesTest, SizesAndRemovalTouchOnlyRegularFiles) {
  const auto root = std::filesystem::temp_directory_path() / "tarnwick-sizes";
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "dir");
  std::ofstream(root / "f") << "12345";
  EXPECT_EQ(RegularFileSize((root / "f").string()), 5);
  EXPECT_EQ(RegularFileSize((root / "dir").string()), std::nullopt);
  EXPECT_EQ(RegularFileSize((root / "none").string()), std::nullopt);
  // The directory is empty, so a plain std::filesystem::remove would delete it; the refusal has to
  // come from checking the file type.
  EXPECT_FALSE(RemoveRegularFile((root / "dir").string()));
  EXPECT_TRUE(std::filesystem::is_directory(root / "dir"));
  // A file that is already gone counts as removed, so true means that nothing is left at the path,
  // not that something was deleted.
  EXPECT_TRUE(RemoveRegularFile((root / "none").string()));
  EXPECT_TRUE(RemoveRegularFile((root / "f").string()));
  EXPECT_FALSE(std::filesystem::exists(root / "f"));
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace download
