/*
 * Measures how well two colours tell apart, and picks a visible fill and readable text for a
 * list's current row. CurrentRowColors settles the fill first, because the text is then judged
 * against that fill.
 */
#include "contrast.h"

#include <algorithm>
#include <cmath>

namespace kit::detail {
namespace {

// The kit's accent (the skin's links and blue buttons): white text reads on it at 4.6:1.
constexpr std::uint32_t kAccent = 0xFF1473E6u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kBlack = 0xFF000000u;

double Linear(std::uint32_t channel) {
  const double c = static_cast<double>(channel & 0xFFu) / 255.0;
  // Undoes the sRGB curve, so that the weighted sum in RelativeLuminance adds linear light.
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

double RelativeLuminance(std::uint32_t argb) {
  return 0.2126 * Linear(argb >> 16) + 0.7152 * Linear(argb >> 8) + 0.0722 * Linear(argb);
}

double ContrastRatio(std::uint32_t a, std::uint32_t b) {
  const double la = RelativeLuminance(a);
  const double lb = RelativeLuminance(b);
  // The lighter colour goes on top, so the order of the arguments doesn't matter.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

RowColors CurrentRowColors(std::uint32_t wanted, std::uint32_t selected, std::uint32_t background,
                           std::uint32_t text) {
  RowColors colors;
  // Zero counts as no colour given, and the accent is used.
  const bool seen = wanted != 0 && ContrastRatio(wanted, selected) >= kStateContrast &&
                    ContrastRatio(wanted, background) >= kStateContrast;
  colors.fill = seen ? wanted : kAccent;
  if (text != 0 && ContrastRatio(text, colors.fill) >= kTextContrast) {
    colors.text = text;
  } else if (ContrastRatio(kWhite, colors.fill) >= kTextContrast) {
    colors.text = kWhite;  // a highlight's usual text, where it reads
  } else {
    colors.text =
        ContrastRatio(kWhite, colors.fill) >= ContrastRatio(kBlack, colors.fill) ? kWhite : kBlack;
  }
  return colors;
}

}  // namespace kit::detail
