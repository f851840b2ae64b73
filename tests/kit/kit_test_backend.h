#pragma once
// What each backend's half of the test support supplies to the shared half.
#include "kit_test_support.h"

namespace kittest::backend {

// Handles the events that are there (waiting a moment for more), then lets the time run on.
void PumpOnce();
// What the window's native window shows now.
Picture GrabWindow(kit::WindowImplBase& window);

}  // namespace kittest::backend
