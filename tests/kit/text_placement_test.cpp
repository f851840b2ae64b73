// Where a laid-out text sits in its box: the one rule every canvas draws by.
#include <gtest/gtest.h>

#include "text_placement.h"
#include "values.h"

namespace {

using kit::Rect;
using kit::detail::TextExtent;

TEST(TextPlacement, TheBlockSitsAtTheTopMiddleOrBottomOfItsBox) {
  const Rect box{10, 20, 210, 60};  // 40 tall
  struct Case {
    const char* what;
    double height;
    int align;
    double top;
  };
  using namespace kit::detail;
  const Case cases[] = {
      {"centred (no vertical bit)", 17, kAlignLeft, 20 + 11.5},
      {"centred, any horizontal bit", 17, kAlignCenter | kAlignVCenter, 20 + 11.5},
      {"top", 17, kAlignTop, 20},
      {"bottom", 17, kAlignBottom | kAlignRight, 60 - 17},
      {"fills the box", 40, kAlignLeft, 20},
      {"taller, centred: overhangs both edges evenly", 50, kAlignLeft, 15},
      {"taller, at the top: overhangs the bottom", 50, kAlignTop, 20},
      {"taller, at the bottom: overhangs the top", 50, kAlignBottom, 10},
      {"nothing to place", 0, kAlignLeft, 40},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(TextTop(box, c.height, c.align), c.top) << c.what;
}

TEST(TextPlacement, TheTextCoversTheWholePixelsAroundIt) {
  const Rect box{10, 20, 210, 60};
  struct Case {
    const char* what;
    TextExtent extent;
    int align;
    Rect covered;
  };
  using namespace kit::detail;
  const Case cases[] = {
      {"left, centred", {0, 50.5, 17}, kAlignLeft, {10, 31, 61, 49}},
      // The engine set the line in the middle of the width (left 74.75 of 200).
      {"a centred line", {74.75, 50.5, 17}, kAlignCenter | kAlignTop, {84, 20, 136, 37}},
      {"bottom, whole pixels", {0, 40, 20}, kAlignBottom, {10, 40, 50, 60}},
      // A rounding error of the engine stays on its pixel.
      {"an edge a hair past a pixel", {0, 40.004, 19.996}, kAlignTop, {10, 20, 50, 40}},
      {"nothing laid out", {0, 0, 0}, kAlignLeft, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(TextRect(box, c.extent, c.align), c.covered) << c.what;
}

}  // namespace
