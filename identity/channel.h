#pragma once
// The sales channel code carried in the executable's file name: the first run of ASCII letters
// and digits after the first separator run ("Setup_qq01" -> "qq01").
#include <optional>
#include <string>
#include <string_view>

namespace identity {

// Longest code kept. A longer run is cut to its first 63 characters, as a bounded scan of the
// same pattern would: the code is still that of the channel, and the store sees a bounded value.
inline constexpr std::size_t kChannelCodeLimit = 63;

// The code in a base name (file name without folder and last extension), or nothing: the name
// must start with a prefix free of # ^ _ @ . ( ) ! $, continue with a run of # _ @ . ( ) ! $
// (a caret ends the prefix but is no separator) and then with at least one letter or digit.
std::optional<std::string> ParseChannelCode(std::string_view baseName);

}  // namespace identity
