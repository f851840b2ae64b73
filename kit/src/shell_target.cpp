#include "shell_target.h"

#include <filesystem>
#include <system_error>

namespace kit::detail {
namespace {

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = text[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

}  // namespace

ShellTarget ClassifyShellTarget(std::u16string_view target,
                                const std::function<bool(std::u16string_view)>& isFolder) {
  for (char16_t c : target) {
    // A space or quote could end the target inside a command line the shell builds.
    if (c < 0x20 || c == 0x7F || c == u'"') return ShellTarget::Refused;
  }
  for (std::u16string_view scheme :
       {std::u16string_view(u"https://"), std::u16string_view(u"http://")}) {
    if (!StartsWithNoCase(target, scheme)) continue;
    const std::u16string_view rest = target.substr(scheme.size());
    if (rest.empty() || rest[0] == u'/' || rest.find(u' ') != std::u16string_view::npos)
      return ShellTarget::Refused;
    return ShellTarget::Link;
  }
  // A drive path ("C:\Games") or one from the root ("/home/a"); never a network one
  // ("\\server\share", "//server/share") or a relative one (".", "Games").
  auto separator = [](char16_t c) { return c == u'\\' || c == u'/'; };
  const bool drivePath =
      target.size() >= 3 && IsLetter(target[0]) && target[1] == u':' && separator(target[2]);
  const bool rootPath =
      !target.empty() && target[0] == u'/' && (target.size() == 1 || !separator(target[1]));
  if ((drivePath || rootPath) && isFolder && isFolder(target)) return ShellTarget::Folder;
  return ShellTarget::Refused;
}

ShellTarget ClassifyShellTarget(std::u16string_view target) {
  return ClassifyShellTarget(target, [](std::u16string_view path) {
    std::error_code error;
    const std::filesystem::path folder(path);
    // Absolute on this system: "/home/a" is not on Windows (it hangs off the current drive),
    // "C:\Games" is not on Linux.
    return folder.is_absolute() && std::filesystem::is_directory(folder, error);
  });
}

}  // namespace kit::detail
