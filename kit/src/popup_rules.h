#pragma once
// The rules of popups (the menu, a combo's drop-down list) and of where windows open, the same on
// every system: a backend only reports keys and activation and moves windows where it is told.
//
// A popup closes on Escape when none of its controls used the key, and when it loses the
// activation (the user clicked elsewhere or switched programs). It opens below its anchor, or
// above it when the room below is too small and the room above is larger, and always inside the
// work area of the anchor's monitor; a list taller than the room it gets is cut to that room (it
// scrolls). A window opens centred and is moved inside the work area.
#include "backend.h"
#include "kit/types.h"

namespace kit::detail {

struct PopupInput {
  enum class Kind { Key, Activation };
  Kind kind = Kind::Key;
  Key key = Key::Other;
  bool keyUsed = false;  // a control of the popup took the key
  bool active = false;   // for Activation: the popup gained (true) or lost it
};

// True when the popup closes on `input`.
bool PopupCloses(const PopupInput& input);

// Where a popup of `size` opens for an anchor (a control's screen rectangle; a point is an empty
// rectangle) inside `workArea`: below the anchor or above it, its left edge at the anchor's and
// shifted to stay inside; its height cut to the room on the side it opens to.
Rect PlacePopup(const Rect& anchor, Size size, const Rect& workArea);

// `window` moved (not resized) so that as much of it as possible lies inside `workArea`; its
// top-left corner is kept inside before anything else, so the caption stays reachable.
Rect MoveInside(const Rect& window, const Rect& workArea);

// `size` centred on `area`, then moved inside `workArea`.
Rect CenterInside(Size size, const Rect& area, const Rect& workArea);

// The smallest scale a window is shown at to fit its work area. 0.8 is 1 / 1.25: on a screen at
// 125 % a window at the floor is drawn at the size its layout was made for at 100 %, and the
// skin's 12-pixel text stays about 10 pixels high, still readable. Below that a window stays at
// the floor, opens with its top-left corner (caption and close button) inside the work area and
// leaves the rest to be moved in.
inline constexpr double kSmallestFitScale = 0.8;

// The scale a window whose layout is `size` is shown at in `workArea`: 1 when it fits as it is,
// else the largest that fits both ways, never below kSmallestFitScale. An empty work area (no
// screen reported) or size asks for no change.
double FitScale(Size size, const Rect& workArea);

}  // namespace kit::detail
