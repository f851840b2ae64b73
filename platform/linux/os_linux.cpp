// Linux implementations of the operating-system services in platform/os.h.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os.h"

namespace platform {
std::string ModulePath() {
  std::vector<char> buffer(4096);
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) {
    return {};
  }
  // readlink writes no terminating zero, so the length comes from its return value.
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}

std::optional<std::uint64_t> FreeBytes(const std::string& path) {
  struct statvfs info {};
  if (path.empty() || statvfs(path.c_str(), &info) != 0) {
    return std::nullopt;
  }
  // f_bavail leaves out blocks reserved for root and counts in units of f_frsize: 1000 blocks of
  // 4096 bytes give 4096000. Widening first keeps the product in 64 bits.
  return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

// stat follows links, so a link to a regular file gives the size of its target; a folder or device
// gives nullopt.
std::optional<std::int64_t> FileSize(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(st.st_size);
}

// A link whose target is missing counts as absent, because stat looks at the target.
bool PathExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

// Raises the nice value to 10; a higher value means a smaller share of the processor.
bool LowerCurrentThreadPriority() {
  // On Linux a nice value set for a thread id applies to that thread alone.
  const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
  return ::setpriority(PRIO_PROCESS, tid, 10) == 0;
}

std::optional<OsVersion> ReadOsVersion() {
  struct utsname name {};
  if (uname(&name) != 0) {
    return std::nullopt;
  }
  OsVersion version;
  unsigned major = 0, minor = 0, build = 0;
  // "6.1.0-18-amd64": the first three numbers; a missing one stays 0.
  if (std::sscanf(name.release, "%u.%u.%u", &major, &minor, &build) < 1) {
    return std::nullopt;
  }
  version.major = major;
  version.minor = minor;
  // Only the low 16 bits are kept: 70000 would become 4464.
  version.build = build & 0xFFFFu;
  return version;
}

// The first file with a PRETTY_NAME line decides; one that cannot be opened yields no lines, and
// the loop moves on to the next.
std::string ReadOsProductName() {
  for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("PRETTY_NAME=", 0) != 0) {
        continue;
      }
      // 12 is the length of "PRETTY_NAME=".
      std::string value = line.substr(12);
      // Quotes are dropped only as a matching pair; the size check keeps a lone quote from
      // counting as both ends.
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
          value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
      }
      return value;
    }
  }
  return {};
}

std::string ReadMachineArchitecture() {
  struct utsname name {};
  if (uname(&name) != 0) {
    return {};
  }
  return name.machine;
}

}  // namespace platform
