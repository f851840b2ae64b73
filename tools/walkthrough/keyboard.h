#pragma once
// A person's hands on the keyboard: presses keys in a kit window through the path the system's
// key events take (the window's host, then the kit's focus and controls), so a walk can prove
// that every step of a purchase is reachable without the mouse. Call on the UI thread.
#include <string>
#include <string_view>

#include "kit/kit.h"

namespace walkthrough {

enum class Press { Tab, ShiftTab, Enter, Space, Down, Up, Escape };

// False when the window is gone or the key was not used by it.
bool PressKey(kit::WindowImplBase& window, Press key);
// The name of the control with the keyboard focus; empty for none.
std::u16string FocusedName(kit::WindowImplBase& window);

}  // namespace walkthrough
