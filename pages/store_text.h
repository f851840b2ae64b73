#pragma once
// Text from the store on its way into a box: a message, or a whole reply body shown as it came.
// A store may send megabytes there, which no one reads and which a box would lay out for
// minutes; a box shows the head a person can read, with an ellipsis where it was cut.
#include <cstddef>
#include <string>
#include <string_view>

namespace pages {

inline constexpr std::size_t kStoreTextCharacters = 500;

// The UTF-8 text as UTF-16, cut after kStoreTextCharacters characters (never inside a surrogate
// pair) with "…" appended when anything was cut. Only the kept head is converted.
std::u16string ShownStoreText(std::string_view utf8);

}  // namespace pages
