#pragma once
// Non-GUI services of the operating system that the core needs. Linux implementations live in
// platform/linux/; a Windows backend would implement the same functions.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The program's arguments (argv[0] first) in UTF-8, the path encoding. Windows hands main() its
// arguments in the ANSI code page, where a folder such as "我的 游戏" can arrive mangled or as
// '?': there they are read again from the wide command line. Elsewhere argv as it is.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Full path of the running executable (/proc/self/exe); empty when it cannot be read.
std::string ModulePath();

// The path with its last element removed, without a trailing separator except for the root.
// Both '/' and '\\' are accepted as separators.
std::string RemoveFileSpec(const std::string& path);
// The last element of a path (after the last '/' or '\\').
std::string StripPath(const std::string& path);
// The path without the extension of its last element (from the last '.').
std::string RemoveExtension(const std::string& path);
// Joins a folder and a name with the platform separator; the name alone when folder is empty.
std::string JoinPath(const std::string& folder, const std::string& name);

// Bytes available to the calling user on the volume that holds path (statvfs).
std::optional<std::uint64_t> FreeBytes(const std::string& path);

// Size of a regular file, 64-bit; nullopt when it does not exist or is not a regular file.
std::optional<std::int64_t> FileSize(const std::string& path);
bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);

struct OsVersion {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t build = 0;
};
// Lets the calling thread yield the processor to the rest of the program (bulk work such as file
// transfers, so the UI thread stays responsive on a busy machine). Best effort; false if refused.
bool LowerCurrentThreadPriority();

// Release numbers of the running kernel (uname); nullopt when they cannot be read.
std::optional<OsVersion> ReadOsVersion();
// Long product name of the installed system (PRETTY_NAME of /etc/os-release); empty if unknown.
std::string ReadOsProductName();
// Machine architecture as uname reports it (x86_64, i686, aarch64, ...); empty if unknown.
std::string ReadMachineArchitecture();

}  // namespace platform
