#include "download/local_files.h"

#include <algorithm>
#include <set>

#include "platform/files.h"
#include "platform/os.h"

namespace download {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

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
  if (path.empty() || platform::PathExists(path)) {
    return;
  }
  platform::MakeDirectory(path);
}

}  // namespace

bool IsPlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") {
    return false;
  }
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

bool IsHttpUrl(std::string_view url) {
  const auto colon = url.find("://");
  if (colon == std::string_view::npos) {
    return false;
  }
  const auto scheme = url.substr(0, colon);
  return AsciiEqualNoCase(scheme, "http") || AsciiEqualNoCase(scheme, "https");
}

std::string NormaliseFolder(std::string folder) {
  if (const auto nul = folder.find('\0'); nul != std::string::npos) {
    folder.resize(nul);
  }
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

std::vector<bool> RepeatedNames(const std::vector<std::string>& names) {
  const auto folded = [](std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return name;
  };
  std::set<std::string> taken;
  std::vector<bool> repeated;
  repeated.reserve(names.size());
  for (const std::string& name : names) {
    const std::string key = folded(name);
    const std::string written[] = {key, key + ".tmp", key + ".tmp.meta"};
    const bool clash = std::any_of(std::begin(written), std::end(written),
                                   [&](const std::string& path) { return taken.count(path) != 0; });
    repeated.push_back(clash);
    if (!clash) {
      taken.insert(std::begin(written), std::end(written));
    }
  }
  return repeated;
}

std::optional<std::int64_t> RegularFileSize(const std::string& path) {
  return platform::FileSize(path);
}

bool IsExistingDirectory(const std::string& path) { return platform::IsDirectory(path); }

bool RemoveRegularFile(const std::string& path) { return platform::RemoveFile(path); }

void CreateDirectoryChain(const std::string& path) {
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (IsSeparator(path[i])) {
      MakeDirectoryIfAbsent(path.substr(0, i));
    }
  }
  if (!path.empty() && !IsSeparator(path.back())) {
    MakeDirectoryIfAbsent(path);
  }
}

}  // namespace download
