#pragma once
// Text conversions between the three encodings the client meets: UTF-8 (JSON values, links,
// URLs, paths), the locale's code set standing in for the ANSI code page (the User-Agent text
// only) and UTF-16 (everything shown in controls and message boxes).
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

using WideString = std::u16string;

enum class CodePage { Utf8, Ansi };

// The encoding of narrow paths (the save folder, file names on disk, the module path): UTF-8 on
// every system, from the store's JSON and the folder dialog to the file calls. Linux takes the
// bytes as they are (what its desktop writes names in); on Windows platform/ turns them into
// UTF-16 for the wide file functions, so that a name the ANSI code page cannot hold (a Chinese name
// on a Western system) still names its file. The ANSI code page never carries a path.
inline constexpr CodePage kPathCodePage = CodePage::Utf8;

// Both conversions run in two passes (length, then conversion) like the system conversion they
// replace: an empty input, invalid input or a second pass that yields another length gives "".
WideString ToWide(std::string_view text, CodePage page);
std::string ToNarrow(std::u16string_view text, CodePage page);

// Through UTF-16 with the same empty-result rules. Characters without a form in the target code
// set become its default character ("?").
std::string Utf8ToAnsi(std::string_view utf8);
std::string AnsiToUtf8(std::string_view ansi);

std::string IntToString(std::int32_t value);

// Convenience for UTF-8 literals in code: u"" literals are used directly where possible.
inline WideString FromUtf8(std::string_view utf8) { return ToWide(utf8, CodePage::Utf8); }
inline std::string ToUtf8(std::u16string_view wide) { return ToNarrow(wide, CodePage::Utf8); }

}  // namespace platform
