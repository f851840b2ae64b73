/*
 * Scans the name once from left to right with a single index: prefix, separators, code. An empty
 * part gives nothing at once. A zero byte ends whichever run it is met in.
 */
#include "identity/channel.h"

#include <algorithm>

namespace identity {
namespace {

constexpr std::string_view kPrefixStops = "#^_@.()!$";
constexpr std::string_view kSeparators = "#_@.()!$";

bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::optional<std::string> ParseChannelCode(std::string_view name) {
  std::size_t at = 0;
  while (at < name.size() && name[at] != '\0' &&
         kPrefixStops.find(name[at]) == std::string_view::npos) {
    ++at;
  }
  if (at == 0) {
    return std::nullopt;
  }
  const std::size_t separatorStart = at;
  while (at < name.size() && name[at] != '\0' &&
         kSeparators.find(name[at]) != std::string_view::npos) {
    ++at;
  }
  if (at == separatorStart) {
    return std::nullopt;
  }
  const std::size_t codeStart = at;
  while (at < name.size() && IsAsciiAlnum(name[at])) {
    ++at;
  }
  // The code must follow the separators directly: in "a_-b1" the hyphen stops this run before it
  // starts, so the name gives nothing.
  if (at == codeStart) {
    return std::nullopt;
  }
  return std::string(name.substr(codeStart, std::min(at - codeStart, kChannelCodeLimit)));
}

}  // namespace identity
