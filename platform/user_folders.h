#pragma once
// The folders a desktop user expects a program to put downloads in, and whether a folder can
// take new files. An installed program's own folder (/usr/bin, Program Files) cannot.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The user's download folder, in the path encoding (platform/text.h): on Linux XDG_DOWNLOAD_DIR
// of $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config), else $HOME/Downloads; on Windows the
// Downloads known folder. Empty when the user has no home. The folder may not exist yet.
std::string UserDownloadFolder();

// The folder of the program's settings for the calling user, in the path encoding: on Linux
// $XDG_CONFIG_HOME/tarnwick (an absolute XDG_CONFIG_HOME only, else ~/.config/tarnwick); on
// Windows %APPDATA%\Tarnwick (the roaming application data known folder). Empty when the user
// has no such folder. The folder may not exist yet.
std::string UserSettingsFolder();

// True when the calling user can create a file in `folder` (tried, not guessed from modes: access
// lists and read-only mounts decide).
bool CanCreateFilesIn(const std::string& folder);

// Creates `folder` with its missing parents (mode 0755 where modes exist); true when it is a
// folder afterwards.
bool CreateFolders(const std::string& folder);

// The value of `key` in the text of a user-dirs.dirs file (lines KEY="$HOME/rel" or
// KEY="/abs", shell quoting as xdg-user-dirs writes it), with $HOME replaced by `home`. Nothing
// when the key is missing, the value is neither absolute nor under $HOME, or it names the home
// itself (which the file's format uses for "no such folder").
std::optional<std::string> ParseUserDirsEntry(std::string_view text, std::string_view key,
                                              const std::string& home);

}  // namespace platform
