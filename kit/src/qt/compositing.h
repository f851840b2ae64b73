#pragma once
// Whether the window system blends translucent windows over what lies beneath them. Without a
// compositor the transparent pixels of a window show as black, so a window's soft shadow must
// only be drawn where this answers true.
#include <optional>

namespace kit::detail {

// Asked when a window is created (a compositor that starts or stops later is not followed).
// X11: a client owns the _NET_WM_CM_S<screen> selection. Wayland: always. Offscreen: yes, since
// it renders into images that keep their alpha, as the screenshots of a composited desktop do.
// Windows: yes (the desktop is always composed since Windows 8).
// Anything else: no, the plain border is the safe choice.
bool WindowSystemComposites();

// Tests force an answer (nullopt returns to asking the window system). UI thread only.
void OverrideCompositing(std::optional<bool> composites);

}  // namespace kit::detail
