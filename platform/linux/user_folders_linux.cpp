// The user's download folder and folder checks on Linux.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/user_folders.h"

namespace platform {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

}  // namespace

// The entry in user-dirs.dirs wins; without the file or a usable entry, the result is "Downloads"
// under the home folder. The folder itself is neither checked nor created here.
std::string UserDownloadFolder() {
  const std::string home = Environment("HOME");
  if (home.empty() || home.front() != '/') return {};
  std::string config = Environment("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, so the result never depends on the current folder.
  if (config.empty() || config.front() != '/') config = home + "/.config";
  std::ifstream file(config + "/user-dirs.dirs");
  if (file) {
    std::ostringstream text;
    text << file.rdbuf();
    if (std::optional<std::string> folder =
            ParseUserDirsEntry(text.str(), "XDG_DOWNLOAD_DIR", home))
      return *folder;
  }
  return (home.size() > 1 && home.back() == '/' ? home : home + "/") + "Downloads";
}

// HOME is needed only when XDG_CONFIG_HOME is unset or relative; with neither usable the result is
// empty.
std::string UserSettingsFolder() {
  std::string config = Environment("XDG_CONFIG_HOME");
  if (config.empty() || config.front() != '/') {
    const std::string home = Environment("HOME");
    if (home.empty() || home.front() != '/') return {};
    config = (home.size() > 1 && home.back() == '/' ? home : home + "/") + ".config";
  }
  return (config.back() == '/' ? config : config + "/") + "tarnwick";
}

// Tries by really creating a file, since permission bits alone would not reveal a read-only mount.
// mkstemp picks an unused name, so no existing file is touched.
bool CanCreateFilesIn(const std::string& folder) {
  if (folder.empty()) return false;
  std::string probe = folder + (folder.back() == '/' ? "" : "/") + ".tarnwick-probe-XXXXXX";
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

bool CreateFolders(const std::string& folder) {
  if (folder.empty() || folder.front() != '/') return false;
  struct stat info {};
  // Creates from the top down: "/a/b" makes "/a", then "/a/b", where find returns npos and the
  // loop ends. Folders already made stay if a later one fails.
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  // EEXIST is also reported for a plain file of that name, so the final path is checked to be a
  // folder.
  return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace platform
