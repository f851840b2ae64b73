/*
 * Checks how a byte count becomes the free-space line, how a chosen folder path is judged and
 * which refusal text each verdict gives. The folder test sets up a real directory and a plain file
 * under the system temp directory and removes them at the end.
 */
#include "download/free_space.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace download {
namespace {

TEST(FreeSpaceTest, WholeGibibytesTruncated) {
  const std::uint64_t gib = 1ULL << 30;
  EXPECT_EQ(FreeSpaceText(12 * gib), u"剩余: 12 GB");
  EXPECT_EQ(FreeSpaceText(gib - 1), u"剩余: 0 GB");
  EXPECT_EQ(FreeSpaceText(0), u"剩余: 0 GB");
  // One byte short of 2 GiB still shows 1, where rounding to the nearest would show 2.
  EXPECT_EQ(FreeSpaceText(2 * gib - 1), u"剩余: 1 GB");
  EXPECT_EQ(FreeSpaceText(4096 * gib), u"剩余: 4096 GB");
}

TEST(FreeSpaceTest, ChosenFolderVerdicts) {
  const auto root = std::filesystem::temp_directory_path() / "tarnwick-folder-choice";
  std::filesystem::create_directories(root / "Games");
  // The temporary stream closes at the end of this statement, so the file is on disk before its
  // path is judged.
  std::ofstream(root / "plain-file") << "x";

  struct Case {
    std::string path;
    FolderVerdict verdict;
  };
  // A relative path is refused for its form, whether or not it exists: "." is a real directory and
  // still NotLocal.
  const Case cases[] = {
      {(root / "Games").string(), FolderVerdict::Accepted},
#ifdef _WIN32
      {"C:\\", FolderVerdict::Accepted},  // a drive's root; "/" names no drive
      {"\\\\server\\share", FolderVerdict::NotLocal},
#else
      {"/", FolderVerdict::Accepted},
#endif
      {"", FolderVerdict::Missing},
      {(root / "absent").string(), FolderVerdict::Missing},
      {(root / "plain-file").string(), FolderVerdict::Missing},
      {"smb://server/share", FolderVerdict::NotLocal},
      {"relative/folder", FolderVerdict::NotLocal},
      {".", FolderVerdict::NotLocal},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JudgeChosenFolder(c.path), c.verdict) << c.path;
  }
  EXPECT_EQ(FolderRefusalText(FolderVerdict::Missing), u"您设置的文件夹不存在，请重新设置。");
  EXPECT_EQ(FolderRefusalText(FolderVerdict::NotLocal), u"您设置的文件夹非本地磁盘，请重新设置。");
  EXPECT_EQ(FolderRefusalText(FolderVerdict::Accepted), u"");
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace download
