// The folder the downloads start in: a portable copy keeps its own folder; an installed program,
// whose folder the user cannot write, starts in the user's download folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "download/save_folder.h"

namespace {

namespace fs = std::filesystem;

#ifndef _WIN32  // the XDG names and HOME are Linux's; Windows asks the shell for its folder
TEST(SaveFolder, ProgramFolderWhenWritableElseTheUsersDownloadFolder) {
  const fs::path root =
      fs::temp_directory_path() / ("tarnwick-save-folder-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "portable");
  fs::create_directories(root / "home" / ".config");
  std::ofstream(root / "home" / ".config" / "user-dirs.dirs")
      << "XDG_DOWNLOAD_DIR=\"$HOME/下载\"\n";
  const char* oldHome = std::getenv("HOME");
  const std::string savedHome = oldHome ? oldHome : "";
  ::setenv("HOME", (root / "home").c_str(), 1);
  ::unsetenv("XDG_CONFIG_HOME");

  EXPECT_EQ(download::DefaultSaveFolder((root / "portable").string()),
            (root / "portable").string());
  // A folder no user can create files in (as /usr/bin is for everyone but root): the download
  // folder, created on the way.
  EXPECT_EQ(download::DefaultSaveFolder("/proc/1"), (root / "home" / "下载").string());
  EXPECT_TRUE(fs::is_directory(root / "home" / "下载"));
  // Without a home there is nowhere better: the program's folder, and the first download says why.
  ::unsetenv("HOME");
  EXPECT_EQ(download::DefaultSaveFolder("/proc/1"), "/proc/1");

  if (oldHome) ::setenv("HOME", savedHome.c_str(), 1);
  fs::remove_all(root);
}
#endif

}  // namespace
