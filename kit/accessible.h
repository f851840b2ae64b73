#pragma once
// What assistive technology (a screen reader, a magnifier, an automation tool) learns of a
// control. The kit draws its controls itself, so the system sees one window with nothing inside;
// each control therefore describes itself here and the backend publishes the tree (see
// src/access_tree.h) through the system's accessibility interfaces.
namespace kit {

enum class AccessRole {
  None,  // left out of the tree: layouts, spacers; their children take their place
  Window,
  Dialog,
  Button,
  Label,
  ComboBox,
  List,
  ListItem,
  ProgressBar,
  TextField,
  Picture,
  Menu,
  MenuItem,
  ColumnHeader,   // the head of a list's column
  BusyIndicator,  // a spinner: something is under way, how far is not known
};

struct AccessStates {
  bool focused = false;
  bool focusable = false;
  bool disabled = false;   // the control or one of its parents is disabled
  bool invisible = false;  // the control or one of its parents is hidden
  bool selected = false;
  bool expandable = false;
  bool expanded = false;  // a combo with its list open
  bool readOnly = false;
  bool busy = false;  // a spinner turning, or the page around it still loading
  friend bool operator==(const AccessStates&, const AccessStates&) = default;
};

// A value within a range (a progress bar), for listeners that read numbers.
struct AccessRange {
  int value = 0;
  int min = 0;
  int max = 0;
};

// What changed about a control, as the kit tells the backend. Each state has a change of its
// own: a listener is told exactly which state flipped, never a bundle of them.
enum class AccessChange {
  Focus,      // it took the keyboard focus
  FocusLost,  // it lost the keyboard focus (and nothing in its window took it)
  Value,      // its value (a bar's progress, a combo's entry, a field's or a named label's text)
  Name,       // its name (the text of a button or label)
  LiveText,   // the text of a live label changed: say it even though the focus is elsewhere
  Shown,      // it, or a parent, became visible
  Hidden,     // it became hidden
  Enabled,    // it was enabled or disabled
  Selected,   // it was selected or unselected
  Expanded,   // it opened or closed (a combo's list)
  Busy,       // it began or stopped being busy
  Gone,       // it is being destroyed: forget it
};

}  // namespace kit
