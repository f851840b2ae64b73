#pragma once
// What a backend hands to the system's shell. Only an http(s) link or an existing folder given by
// an absolute drive path is opened: a program, a document, a command line or a network path is
// refused, so that text that came from the store cannot make the client start something.
#include <functional>
#include <string_view>

namespace kit::detail {

enum class ShellTarget { Refused, Link, Folder };

// `isFolder` tells whether an absolute path names an existing folder.
ShellTarget ClassifyShellTarget(std::u16string_view target,
                                const std::function<bool(std::u16string_view)>& isFolder);

}  // namespace kit::detail
