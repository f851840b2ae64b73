// The colours the kit picks so that a state can be seen: contrast ratios as measured for the
// web's accessibility guidelines, and the current row of a list beside the selected one.
#include <gtest/gtest.h>

#include "contrast.h"

namespace {

using kit::detail::ContrastRatio;
using kit::detail::CurrentRowColors;

TEST(Contrast, RatiosOfKnownPairs) {
  EXPECT_NEAR(ContrastRatio(0xFFFFFFFFu, 0xFF000000u), 21.0, 0.01);
  EXPECT_NEAR(ContrastRatio(0xFF777777u, 0xFF777777u), 1.0, 1e-9);
  EXPECT_NEAR(ContrastRatio(0xFF000000u, 0xFFFFFFFFu), ContrastRatio(0xFFFFFFFFu, 0xFF000000u),
              1e-9)
      << "the order of the two does not matter";
  // Grey #767676 on white is the guidelines' well-known 4.5:1 limit.
  EXPECT_NEAR(ContrastRatio(0xFF767676u, 0xFFFFFFFFu), 4.54, 0.01);
  // Alpha is not a colour.
  EXPECT_NEAR(ContrastRatio(0x00FFFFFFu, 0xFF000000u), 21.0, 0.01);
}

TEST(Contrast, TheCurrentRowStandsOutFromTheSelectedOne) {
  constexpr std::uint32_t kSelected = 0xFFE3EEFDu;  // the skin's selected row
  constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
  constexpr std::uint32_t kText = 0xFF33363Bu;
  struct Case {
    const char* what;
    std::uint32_t wanted;
    std::uint32_t fill;
    std::uint32_t text;
  };
  const Case cases[] = {
      {"a pale wish beside a pale selection gives way to the accent", 0xFFF0F5FFu, 0xFF1473E6u,
       kWhite},
      {"no wish: the accent", 0, 0xFF1473E6u, kWhite},
      {"a dark wish that stands out is kept, with white text", 0xFF0F5CBDu, 0xFF0F5CBDu, kWhite},
      {"a wish that stands out from the selection but not from the background", 0xFFFFFFFEu,
       0xFF1473E6u, kWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const kit::detail::RowColors colors = CurrentRowColors(c.wanted, kSelected, kWhite, kText);
    EXPECT_EQ(colors.fill, c.fill);
    EXPECT_EQ(colors.text, c.text);
    EXPECT_GE(ContrastRatio(colors.fill, kSelected), kit::detail::kStateContrast);
    EXPECT_GE(ContrastRatio(colors.text, colors.fill), kit::detail::kTextContrast);
  }
  // A mid-grey fill the skin's dark text cannot be read on: the text turns black or white.
  const kit::detail::RowColors grey = CurrentRowColors(0xFF5A5A5Au, kSelected, kWhite, 0xFF444444u);
  EXPECT_EQ(grey.fill, 0xFF5A5A5Au);
  EXPECT_EQ(grey.text, kWhite);
}

}  // namespace
