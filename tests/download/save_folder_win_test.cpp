// Windows: the folder the downloads start in. A portable copy keeps its own folder when it can
// create files there (the check really makes one), and falls back to the user's Downloads folder
// when it was started from a folder it cannot write: a CD, a write-protected stick, a read-only
// share.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "download/save_folder.h"
#include "platform/os.h"
#include "platform/text.h"
#include "platform/user_folders.h"

namespace {

namespace fs = std::filesystem;

fs::path Utf8Path(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

std::string Utf8Text(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::set<fs::path> Entries(const fs::path& folder) {
  std::set<fs::path> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// An environment variable in UTF-8: getenv would hand over the ANSI code page's form, in which a
// Chinese folder name is question marks.
std::optional<std::string> Utf8Environment(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  if (value == nullptr) return std::nullopt;
  return platform::ToUtf8(reinterpret_cast<const char16_t*>(value));
}

// The names buyers' folders have: Chinese, spaces, and a long path.
TEST(SaveFolderWin, WritableFoldersAreKeptAndTheCheckLeavesNothing) {
  const fs::path root = fs::temp_directory_path() / Utf8Path("tarnwick-save-folder-win 游戏 下载");
  fs::remove_all(root);
  const fs::path longFolder = root / Utf8Path(std::string(60, 'a') + " 修改器") /
                              Utf8Path(std::string(60, 'b') + " 资料片");
  fs::create_directories(longFolder);
  for (const fs::path& folder : {root, longFolder}) {
    const std::string text = Utf8Text(folder);
    const auto before = Entries(folder);
    EXPECT_TRUE(platform::CanCreateFilesIn(text)) << text;
    EXPECT_EQ(Entries(folder), before) << "the check left a file in " << text;
    EXPECT_EQ(download::DefaultSaveFolder(text), text);
  }
  // With a trailing separator as a drive's root has one.
  EXPECT_TRUE(platform::CanCreateFilesIn(Utf8Text(root) + "\\"));
  EXPECT_FALSE(platform::CanCreateFilesIn(Utf8Text(root / "missing")));
  fs::remove_all(root);
}

// scripts/test-windows names a folder on a read-only mount in TARNWICK_READONLY_FOLDER and runs
// this case alone (the mount exists only in the namespace it starts the test in).
TEST(SaveFolderWin, ReadOnlyStartFolderFallsBackToTheDownloadsFolder) {
  const auto readOnly = Utf8Environment(L"TARNWICK_READONLY_FOLDER");
  if (!readOnly) {
    GTEST_SKIP() << "runs with TARNWICK_READONLY_FOLDER naming a read-only folder "
                    "(scripts/test-windows makes one)";
  }
  const std::string& folder = *readOnly;
  ASSERT_TRUE(platform::IsDirectory(folder)) << folder;
  EXPECT_FALSE(platform::CanCreateFilesIn(folder)) << folder;
  const std::string downloads = platform::UserDownloadFolder();
  ASSERT_FALSE(downloads.empty());
  EXPECT_EQ(download::DefaultSaveFolder(folder), downloads);
  EXPECT_TRUE(platform::CanCreateFilesIn(downloads));
}

}  // namespace
