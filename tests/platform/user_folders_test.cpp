// Where a user's downloads go: the user-dirs.dirs entry as xdg-user-dirs writes it, and the
// folder that start-up picks for a portable copy and for an installed program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/user_folders.h"

namespace {

namespace fs = std::filesystem;

// The parser gets both the file's text and the home folder as arguments, so this table needs no
// file on disk and no environment.
TEST(UserDirs, EntryOfTheFile) {
  const std::string home = "/home/李雷";
  struct Case {
    const char* what;
    const char* text;
    std::optional<std::string> expected;
  };
  // A value counts only if it is quoted and either absolute or starts with $HOME followed by a
  // slash. "$HOMEX/dl" therefore gives nullopt instead of a path made from the home plus "X/dl".
  const Case cases[] = {
      {"under the home", "XDG_DOWNLOAD_DIR=\"$HOME/下载\"\n", "/home/李雷/下载"},
      {"absolute, trailing slash", "XDG_DOWNLOAD_DIR=\"/data/dl/\"", "/data/dl"},
      {"among others, comments and CRLF",
       "# written by xdg-user-dirs-update\r\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\r\n"
       "  XDG_DOWNLOAD_DIR=\"$HOME/My \\\"Files\\\"\"\r\n",
       "/home/李雷/My \"Files\""},
      {"the last line wins", "XDG_DOWNLOAD_DIR=\"$HOME/a\"\nXDG_DOWNLOAD_DIR=\"$HOME/b\"\n",
       "/home/李雷/b"},
      {"the home itself switches the folder off", "XDG_DOWNLOAD_DIR=\"$HOME/\"\n", std::nullopt},
      {"relative", "XDG_DOWNLOAD_DIR=\"Downloads\"\n", std::nullopt},
      {"another variable", "XDG_DOWNLOAD_DIR=\"$HOMEX/dl\"\n", std::nullopt},
      {"unquoted", "XDG_DOWNLOAD_DIR=$HOME/dl\n", std::nullopt},
      {"missing key", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", std::nullopt},
      {"a key that only starts alike", "XDG_DOWNLOAD_DIR_X=\"$HOME/x\"\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(platform::ParseUserDirsEntry(c.text, "XDG_DOWNLOAD_DIR", home), c.expected);
  }
}

// Sets environment variables for one test and restores them after it.
class ScopedEnvironment {
 public:
  // The old value is copied before setenv runs, because setenv may invalidate the pointer that
  // getenv returned. A variable that was not set is kept as nullopt, which differs from one set to
  // an empty string.
  void Set(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    // Undoing in reverse lets one name be set several times. If HOME was /root and is set to ""
    // and then to /home/u, the saved values are /root and "", and the last one restored is /root.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first, it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first);
      }
    }
  }

 private:
  // The names are kept as bare pointers, so each must outlive this object; string literals do.
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(UserDirs, DownloadFolderFromTheConfigElseDownloadsAndFolderChecks) {
  const fs::path root =
      fs::temp_directory_path() / ("tarnwick-user-dirs-" + std::to_string(::getpid()));
  // Clears what an earlier process with the same id may have left behind.
  fs::remove_all(root);
  fs::create_directories(root / "home" / ".config");
  ScopedEnvironment env;
  env.Set("HOME", (root / "home").string());
  env.Set("XDG_CONFIG_HOME", "");
  // No user-dirs.dirs exists yet, so the answer is the fallback under HOME.
  EXPECT_EQ(platform::UserDownloadFolder(), (root / "home" / "Downloads").string());

  // The unnamed stream is destroyed at the end of this statement, which writes out and closes the
  // file before the next call looks for it.
  std::ofstream(root / "home" / ".config" / "user-dirs.dirs")
      << "XDG_DOWNLOAD_DIR=\"$HOME/下载\"\n";
  EXPECT_EQ(platform::UserDownloadFolder(), (root / "home" / "下载").string());
  env.Set("XDG_CONFIG_HOME", (root / "elsewhere").string());  // no file there
  EXPECT_EQ(platform::UserDownloadFolder(), (root / "home" / "Downloads").string());

  // Neither "a" nor "b" exists yet, so creating the folder has to make the parent as well.
  const std::string nested = (root / "home" / "a" / "b").string();
  EXPECT_FALSE(platform::CanCreateFilesIn(nested));
  EXPECT_TRUE(platform::CreateFolders(nested));
  EXPECT_TRUE(platform::CreateFolders(nested));  // again: it exists
  EXPECT_TRUE(platform::CanCreateFilesIn(nested));
  EXPECT_TRUE(fs::is_empty(nested)) << "the check leaves no file behind";
  // Not even the superuser creates files here.
  EXPECT_FALSE(platform::CanCreateFilesIn("/proc/1"));
  // A plain file already holds this name, so CreateFolders must report failure although the path
  // exists.
  std::ofstream(root / "plain-file") << "x";
  EXPECT_FALSE(platform::CreateFolders((root / "plain-file").string()));
  // A failed EXPECT does not end the test, so this cleanup is still reached after one.
  fs::remove_all(root);
}

// The settings folder follows the XDG rule: an absolute XDG_CONFIG_HOME, else ~/.config.
TEST(UserDirs, SettingsFolderFromTheConfigHomeElseTheHome) {
  struct Case {
    const char* what;
    std::optional<std::string> home;
    std::optional<std::string> configHome;
    std::string expected;
  };
  // For the inputs, nullopt means the variable is unset and "" means it is set but empty.
  const Case cases[] = {
      {"the config home", "/home/u", "/home/u/我的 配置", "/home/u/我的 配置/tarnwick"},
      {"the config home with a slash", "/home/u", "/cfg/", "/cfg/tarnwick"},
      {"none: the home's .config", "/home/u", std::nullopt, "/home/u/.config/tarnwick"},
      {"empty: the home's .config", "/home/u/", "", "/home/u/.config/tarnwick"},
      {"relative, which the rule ignores", "/home/u", "cfg", "/home/u/.config/tarnwick"},
      {"no home, no config home: nowhere", std::nullopt, std::nullopt, ""},
      {"a relative home: nowhere", "home/u", std::nullopt, ""},
      {"no home but a config home", std::nullopt, "/cfg", "/cfg/tarnwick"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnvironment env;
    // These two calls record the original values. The direct unsetenv calls below bypass the
    // recording, and the destructor can undo them only because of this.
    env.Set("HOME", "");
    env.Set("XDG_CONFIG_HOME", "");
    if (c.home)
      env.Set("HOME", *c.home);
    else
      ::unsetenv("HOME");
    if (c.configHome)
      env.Set("XDG_CONFIG_HOME", *c.configHome);
    else
      ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(platform::UserSettingsFolder(), c.expected);
  }
}

}  // namespace
