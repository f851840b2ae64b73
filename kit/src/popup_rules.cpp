/*
 * Decides when a popup closes and computes where popups and windows go, by plain arithmetic on
 * rectangles with no state kept between calls. PlacePopup and MoveInside both use Within to shift
 * an axis into the work area, and CenterInside reaches it through MoveInside. FitScale only
 * returns a factor.
 */
#include "popup_rules.h"

#include <algorithm>

namespace kit::detail {

bool PopupCloses(const PopupInput& input) {
  switch (input.kind) {
    case PopupInput::Kind::Key:
      return !input.keyUsed && input.key == Key::Escape;
    case PopupInput::Kind::Activation:
      return !input.active;
  }
  return false;
}

namespace {

// The start of a span of `length` at `want`, moved inside [low, high); at `low` when it cannot
// fit at all.
int Within(int want, int length, int low, int high) {
  // The outer max lets low win: in [0, 100) a want of 90 with length 50 gives 50, while length 120
  // gives -20, raised to 0.
  return std::max(low, std::min(want, high - length));
}

}  // namespace

Rect PlacePopup(const Rect& anchor, Size size, const Rect& workArea) {
  const int below = workArea.bottom - anchor.bottom;
  const int above = anchor.top - workArea.top;
  const bool up = size.cy > below && above > below;
  // An anchor beyond the work area's edge can make the room negative; the height is then 0.
  const int height = std::max(0, std::min(size.cy, up ? above : below));
  const int top = up ? anchor.top - height : anchor.bottom;
  const int width = std::min(size.cx, workArea.Width());
  const int left = Within(anchor.left, width, workArea.left, workArea.right);
  return Rect{left, top, left + width, top + height};
}

Rect MoveInside(const Rect& window, const Rect& workArea) {
  const int left = Within(window.left, window.Width(), workArea.left, workArea.right);
  const int top = Within(window.top, window.Height(), workArea.top, workArea.bottom);
  return Rect{left, top, left + window.Width(), top + window.Height()};
}

Rect CenterInside(Size size, const Rect& area, const Rect& workArea) {
  const int left = area.left + (area.Width() - size.cx) / 2;
  const int top = area.top + (area.Height() - size.cy) / 2;
  return MoveInside(Rect{left, top, left + size.cx, top + size.cy}, workArea);
}

double FitScale(Size size, const Rect& workArea) {
  if (size.cx <= 0 || size.cy <= 0 || workArea.IsEmpty()) return 1.0;
  const double across = static_cast<double>(workArea.Width()) / size.cx;
  const double down = static_cast<double>(workArea.Height()) / size.cy;
  // 1000 by 1000 in a 1920 by 720 area gives 0.72, raised to 0.8.
  return std::clamp(std::min(across, down), kSmallestFitScale, 1.0);
}

}  // namespace kit::detail
