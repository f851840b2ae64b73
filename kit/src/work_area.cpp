/*
 * Forwards work-area queries to the current backend, looked up on each call; without one the
 * answer is an empty rectangle.
 */
#include "work_area.h"

#include "backend.h"

namespace kit::detail {

Rect WorkAreaAt(Point screen) {
  Backend* backend = Backend::Get();
  return backend ? backend->WorkAreaAt(screen) : Rect{};
}

// Halving drops an odd pixel: left 100 and right 301 give x 200.
Rect WorkAreaAround(const Rect& frame) {
  return WorkAreaAt(Point{frame.left + frame.Width() / 2, frame.top + frame.Height() / 2});
}

Rect PrimaryWorkArea() {
  Backend* backend = Backend::Get();
  return backend ? backend->PrimaryWorkArea() : Rect{};
}

}  // namespace kit::detail
