#pragma once
// UTF-8 <-> UTF-16 for the kit's strings (layout files and archive paths are UTF-8, the kit's
// texts UTF-16). Malformed input becomes U+FFFD rather than being dropped or read past its end.
#include <string>
#include <string_view>

namespace kit::detail {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace kit::detail
