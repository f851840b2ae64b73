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
  MenuItem,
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
  friend bool operator==(const AccessStates&, const AccessStates&) = default;
};

// A value within a range (a progress bar), for listeners that read numbers.
struct AccessRange {
  int value = 0;
  int min = 0;
  int max = 0;
};

// What changed about a control, as the kit tells the backend.
enum class AccessChange {
  Focus,   // it took the keyboard focus
  Value,   // its value (a bar's progress, a combo's entry, a field's text)
  Name,    // its name (the text of a button or label)
  Shown,   // it, or a parent, became visible
  Hidden,  // it became hidden
  State,   // enabled, selected or expanded changed
  Gone,    // it is being destroyed: forget it
};

}  // namespace kit
