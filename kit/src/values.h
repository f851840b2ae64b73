#pragma once
// Parsing of attribute values (colours, rectangles, booleans, image strings).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/accessible.h"
#include "kit/types.h"

namespace kit::detail {

bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
std::u16string ToLower(std::u16string_view text);

std::optional<std::uint32_t> ParseColor(std::u16string_view value);
bool ParseBool(std::u16string_view value);
int ParseInt(std::u16string_view value, int fallback = 0);
Rect ParseRect(std::u16string_view value);
Size ParseSize(std::u16string_view value);
// A skin's `accrole`: "label" (a line of text), "picture" or "none" (left out of the tree);
// anything else leaves the role to the control's kind.
std::optional<AccessRole> ParseAccessRole(std::u16string_view value);

// Normalises an archive path: "\" becomes "/", a leading "./" or "/" is dropped.
std::string NormalizeSkinPath(std::u16string_view path);

// An image reference: a bare path or file='…' source='…' corner='…' dest='…' fade='…'.
struct ImageRef {
  std::u16string file;
  std::optional<Rect> source;
  Rect corner;
  std::optional<Rect> dest;
  int fade = 255;
};
ImageRef ParseImageRef(std::u16string_view value);

enum Align : int {
  kAlignLeft = 0,
  kAlignCenter = 1,
  kAlignRight = 2,
  kAlignHMask = 3,
  kAlignTop = 4,
  kAlignVCenter = 0,
  kAlignBottom = 8,
  kAlignVMask = 12,
};

}  // namespace kit::detail
