#pragma once
// Where a laid-out text sits in its box, decided once for every canvas: the text engine lays the
// lines out at the box's width (wrapping or cutting them there, and setting each line within that
// width by the horizontal alignment, which only the engine can do line by line); the kit puts the
// block of lines at the top, middle or bottom of the box and hands the canvas that origin.
#include "backend.h"
#include "kit/types.h"

namespace kit::detail {

// The y of the block's top for a block `height` tall in `box` by the vertical bits of `align`
// (values.h). Fractional, as the engine measured; a block taller than the box overhangs it
// evenly when centred.
double TextTop(const Rect& box, double height, int align);

// The whole pixels the laid-out text covers in `box` (empty for an empty extent).
Rect TextRect(const Rect& box, const TextExtent& extent, int align);

}  // namespace kit::detail
