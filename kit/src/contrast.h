#pragma once
// How well two colours tell apart: the contrast ratio of their relative luminances, as the web's
// accessibility guidelines measure it (1:1 for the same colour up to 21:1 for black on white).
// Used where the kit picks colours itself so that a state can be seen (the row the keys are on
// beside the selected row). Portable; any thread.
#include <cstdint>

namespace kit::detail {

// 0xAARRGGBB; alpha is ignored (the colours are painted opaque).
double RelativeLuminance(std::uint32_t argb);
// At least 1.
double ContrastRatio(std::uint32_t a, std::uint32_t b);

// The least contrast that makes a state's colour visible beside another (non-text contrast).
inline constexpr double kStateContrast = 3.0;
// The least contrast for text on its background.
inline constexpr double kTextContrast = 4.5;

struct RowColors {
  std::uint32_t fill = 0;
  std::uint32_t text = 0;
};

// The colours of a list's current row (the one the keys or the pointer are on): the skin's
// `wanted` fill when it stands out from the selected row's `selected` fill and from the list's
// `background` by kStateContrast, else the kit's accent; the text in `text` when it reads on that
// fill, else white where it reads (a highlight's usual text), else black or white, whichever
// reads better.
RowColors CurrentRowColors(std::uint32_t wanted, std::uint32_t selected, std::uint32_t background,
                           std::uint32_t text);

}  // namespace kit::detail
