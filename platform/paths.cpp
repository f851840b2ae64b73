// Path text helpers and number formatting that are the same on every system: both separators
// are accepted on input, as paths reach the client from either kind of system.
#include <string>

#include "platform/os.h"
#include "platform/text.h"

namespace platform {
namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

std::string RemoveFileSpec(const std::string& path) {
  std::size_t pos = path.find_last_of("/\\");
  if (pos == std::string::npos) {
    return {};
  }
  if (pos == 0) {
    return path.substr(0, 1);  // the root keeps its separator
  }
  return path.substr(0, pos);
}

std::string StripPath(const std::string& path) {
  std::size_t pos = path.find_last_of("/\\");
  return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string RemoveExtension(const std::string& path) {
  std::size_t dot = path.find_last_of('.');
  std::size_t sep = path.find_last_of("/\\");
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) {
    return path;
  }
  return path.substr(0, dot);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) {
    return name;
  }
  if (IsSeparator(folder.back())) {
    return folder + name;
  }
  return folder + kSeparator + name;
}

std::string IntToString(std::int32_t value) { return std::to_string(value); }

}  // namespace platform
