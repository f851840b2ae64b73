#pragma once
// Where on the screens a window may go: the one place the kit's core asks the system for a work
// area (the screen less its task bar, panels and docks), so that centring, keeping inside and
// popups all read the screen a window is going to, not the one it happens to be on before it
// moves (a new window is made at the primary screen's origin). UI thread only.
#include "kit/types.h"

namespace kit::detail {

// The work area of the screen that holds `screen` (or lies nearest to it); empty without a
// backend or a screen.
Rect WorkAreaAt(Point screen);
// The work area of the screen that holds the centre of `frame`.
Rect WorkAreaAround(const Rect& frame);
// The work area of the primary screen, where a window without an owner opens.
Rect PrimaryWorkArea();

}  // namespace kit::detail
