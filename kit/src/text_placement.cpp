#include "text_placement.h"

#include <cmath>

#include "values.h"

namespace kit::detail {

double TextTop(const Rect& box, double height, int align) {
  if (align & kAlignTop) return box.top;
  if (align & kAlignBottom) return box.top + (box.Height() - height);
  return box.top + (box.Height() - height) / 2;
}

Rect TextRect(const Rect& box, const TextExtent& extent, int align) {
  if (extent.width <= 0 || extent.height <= 0) return {};
  // A hair of tolerance: an edge the engine puts a rounding error past a pixel stays on it.
  constexpr double kSlack = 0.01;
  const double left = box.left + extent.left;
  const double top = TextTop(box, extent.height, align);
  return Rect{static_cast<int>(std::floor(left + kSlack)),
              static_cast<int>(std::floor(top + kSlack)),
              static_cast<int>(std::ceil(left + extent.width - kSlack)),
              static_cast<int>(std::ceil(top + extent.height - kSlack))};
}

}  // namespace kit::detail
