#pragma once
// What the client lets the system's shell open, decided once for every system and every caller
// (the service menu's links, the download page's folders): an http(s) link, or an existing folder
// given by an absolute local path. A program, a document, another scheme, a command line, a
// relative or a network path is refused, so that text that came from the store cannot make the
// client start something. A backend's shell receives only what this rule let through.
#include <functional>
#include <string_view>

namespace kit::detail {

enum class ShellTarget { Refused, Link, Folder };

// `isFolder` tells whether a path in a local form (a drive path, or one from the root "/") is an
// absolute path of this system naming an existing folder.
ShellTarget ClassifyShellTarget(std::u16string_view target,
                                const std::function<bool(std::u16string_view)>& isFolder);

// The same with this system's file system answering `isFolder`.
ShellTarget ClassifyShellTarget(std::u16string_view target);

}  // namespace kit::detail
