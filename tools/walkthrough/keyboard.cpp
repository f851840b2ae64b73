/*
 * Builds the kit key event that stands for each press and hands it to the window's host, and reads
 * back the name of the focused control, so a caller can press, look and press again.
 */
#include "tools/walkthrough/keyboard.h"

#include "backend.h"
#include "input_router.h"
#include "window_host.h"

namespace walkthrough {

bool PressKey(kit::WindowImplBase& window, Press key) {
  kit::detail::WindowHost* host = window.Host();
  if (host == nullptr) return false;
  kit::detail::KeyEvent event;
  switch (key) {
    case Press::Tab:
      event.key = kit::detail::Key::Tab;
      break;
    case Press::ShiftTab:
      // Shift+Tab is the Tab key with the shift flag set, not a key of its own.
      event.key = kit::detail::Key::Tab;
      event.shift = true;
      break;
    case Press::Enter:
      event.key = kit::detail::Key::Enter;
      // Enter and Space carry the character they type as well as the key.
      event.text = u"\r";
      break;
    case Press::Space:
      event.key = kit::detail::Key::Space;
      event.text = u" ";
      break;
    case Press::Down:
      event.key = kit::detail::Key::Down;
      break;
    case Press::Up:
      event.key = kit::detail::Key::Up;
      break;
    case Press::Escape:
      event.key = kit::detail::Key::Escape;
      break;
  }
  return host->OnKey(event);
}

std::u16string FocusedName(kit::WindowImplBase& window) {
  kit::Control* focused = window.GetPaintManager().Input().Focused();
  // A focused control with an empty name looks the same to the caller as no focus.
  return focused != nullptr ? focused->GetName() : std::u16string();
}

}  // namespace walkthrough
