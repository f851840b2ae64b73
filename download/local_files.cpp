/*
 * Decides which addresses a transfer accepts, and shapes, checks and creates its local paths. The
 * address tests, NormaliseFolder and JoinFolderAndName work on the text alone, while the rest goes
 * to the disk through platform calls. No state is kept between calls.
 */
#include "download/local_files.h"

#include <cstdio>
#include <random>

#include "platform/files.h"
#include "platform/os.h"

namespace download {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Only a is folded to lower case, so b must already be lower case: "HTTP" matches "http", but
// "http" does not match "HTTP".
bool AsciiEqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    if (x >= 'A' && x <= 'Z') {
      x = static_cast<char>(x - 'A' + 'a');
    }
    if (x != b[i]) {
      return false;
    }
  }
  return true;
}

void MakeDirectoryIfAbsent(const std::string& path) {
  // Empty is what precedes the leading separator of "/a/b". A path that exists, even as a file, is
  // left alone.
  if (path.empty() || platform::PathExists(path)) {
    return;
  }
  platform::MakeDirectory(path);
}

}  // namespace

bool IsHttpUrl(std::string_view url) {
  const auto colon = url.find("://");
  if (colon == std::string_view::npos) {
    return false;
  }
  const auto scheme = url.substr(0, colon);
  return AsciiEqualNoCase(scheme, "http") || AsciiEqualNoCase(scheme, "https");
}

bool IsHttpsUrl(std::string_view url) {
  const auto colon = url.find("://");
  return colon != std::string_view::npos && AsciiEqualNoCase(url.substr(0, colon), "https");
}

std::string NormaliseFolder(std::string folder) {
  if (const auto nul = folder.find('\0'); nul != std::string::npos) {
    folder.resize(nul);
  }
  // Takes off one separator at most: "/a//" becomes "/a/".
  if (folder.size() > 1 && IsSeparator(folder.back())) {
    folder.pop_back();
  }
  return folder;
}

std::string JoinFolderAndName(const std::string& folder, const std::string& name) {
  if (folder.empty()) {
    return name;
  }
  if (IsSeparator(folder.back())) {
    return folder + name;
  }
  return folder + '/' + name;
}

std::optional<std::int64_t> RegularFileSize(const std::string& path) {
  return platform::FileSize(path);
}

bool IsExistingDirectory(const std::string& path) { return platform::IsDirectory(path); }

bool RemoveRegularFile(const std::string& path) { return platform::RemoveFile(path); }

bool FolderTakesNewFiles(const std::string& folder) {
  // A random name, so that neither a download nor another copy of the program meets it.
  const std::string probe =
      JoinFolderAndName(folder.empty() ? std::string(".") : folder,
                        ".tarnwick-write-test-" + std::to_string(std::random_device{}()) + ".tmp");
  std::FILE* file = platform::OpenFile(probe, "wb");
  if (file == nullptr) return false;
  // Closed before the removal, since Windows normally refuses to delete a file that is still open.
  std::fclose(file);
  platform::RemoveFile(probe);
  return true;
}

void CreateDirectoryChain(const std::string& path) {
  // Parents come first, because a directory can only be made inside an existing one: "/a/b" gives
  // "" and "/a" here, then "/a/b" after the loop.
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (IsSeparator(path[i])) {
      MakeDirectoryIfAbsent(path.substr(0, i));
    }
  }
  // With a trailing separator the loop has already handled the whole path.
  if (!path.empty() && !IsSeparator(path.back())) {
    MakeDirectoryIfAbsent(path);
  }
}

}  // namespace download
