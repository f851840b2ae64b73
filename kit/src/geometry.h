#pragma once
// Rectangle arithmetic of the kit, in one place for the core and every backend. Right and bottom
// are exclusive (see types.h); an empty result is always the empty Rect{}, so results compare
// equal however they came about.
#include <algorithm>

#include "kit/types.h"

namespace kit::detail {

inline Rect Intersect(const Rect& a, const Rect& b) {
  const Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
  return r.IsEmpty() ? Rect{} : r;
}

// The smallest rectangle holding both; an empty one adds nothing.
inline Rect Union(const Rect& a, const Rect& b) {
  if (a.IsEmpty()) return b.IsEmpty() ? Rect{} : b;
  if (b.IsEmpty()) return a;
  return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

inline bool Contains(const Rect& r, Point p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Grows each edge outwards by its amount (negative amounts shrink).
inline Rect Inflate(const Rect& r, int left, int top, int right, int bottom) {
  return Rect{r.left - left, r.top - top, r.right + right, r.bottom + bottom};
}

inline Rect Translated(const Rect& r, int dx, int dy) {
  return Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

}  // namespace kit::detail
