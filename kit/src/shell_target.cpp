#include "shell_target.h"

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
  // A drive path ("C:\Games"), never a network one ("\\server\share") or a relative one.
  const bool drivePath = target.size() >= 3 && IsLetter(target[0]) && target[1] == u':' &&
                         (target[2] == u'\\' || target[2] == u'/');
  if (drivePath && isFolder && isFolder(target)) return ShellTarget::Folder;
  return ShellTarget::Refused;
}

}  // namespace kit::detail
