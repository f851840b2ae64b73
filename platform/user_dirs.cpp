#include <string>

#include "platform/user_folders.h"

namespace platform {
namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// The quoted value as the shell reads it: backslash escapes the next character.
std::optional<std::string> Unquote(std::string_view value) {
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::nullopt;
  value = value.substr(1, value.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      out.push_back(value[++i]);
    } else if (value[i] == '"') {
      return std::nullopt;  // a quote inside the value: not the file's format
    } else {
      out.push_back(value[i]);
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> ParseUserDirsEntry(std::string_view text, std::string_view key,
                                              const std::string& home) {
  std::optional<std::string> found;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || Trim(line.substr(0, equals)) != key) continue;
    std::optional<std::string> value = Unquote(Trim(line.substr(equals + 1)));
    if (!value) continue;
    std::string path;
    if (value->rfind("$HOME", 0) == 0 && (value->size() == 5 || (*value)[5] == '/')) {
      if (home.empty()) continue;
      path = home + value->substr(5);
    } else if (!value->empty() && value->front() == '/') {
      path = *value;
    } else {
      continue;  // relative or another variable: the format allows neither
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::string homeTrimmed = home;
    while (homeTrimmed.size() > 1 && homeTrimmed.back() == '/') homeTrimmed.pop_back();
    if (path == homeTrimmed) {
      found.reset();  // the home itself means the folder is switched off
      continue;
    }
    found = path;  // a later line wins, as when the shell sources the file
  }
  return found;
}

}  // namespace platform
