#pragma once
// A combo's drop-down list: a popup kit window like the menu, on the same host, painter and input
// router as every window, holding the kit's own List (lists.h) whose rows are the combo's
// entries, so a screen reader meets the list and list items any list of the kit shows. The row
// the pointer or the arrow keys are on (the current row) has the keyboard focus and is the
// selected item to a listener, so each move is spoken; it is painted to stand out from the
// combo's selected row (contrast.h). A click, Enter or Space picks it; the popup rules close the
// list (Escape, a click elsewhere). It opens below the combo, or above it where there is no room
// below, inside the work area of the combo's monitor; a list taller than its room scrolls.
// Closing only hides it: the window is made once per combo. UI thread only.
#include <cstdint>
#include <memory>

#include "kit/window.h"

namespace kit {
class Combo;
class List;
}  // namespace kit

namespace kit::detail {

struct DropDownStyle {
  Rect textPadding;
  int font = -1;
  std::uint32_t textColor = 0xFF333333u;
  std::uint32_t hotColor = 0;  // the skin's wish for the current row; 0: the kit's accent
  std::uint32_t selectedColor = 0xFFE3EEFBu;
};

class DropDown : public WindowImplBase {
 public:
  explicit DropDown(Combo& combo);
  ~DropDown() override;

  // Shows the list for the combo's entries, `width` wide and at most `maxHeight` tall (0: all
  // rows), at the combo of `owner`, the combo's selected entry current. False when the window
  // cannot be made.
  bool Open(WindowImplBase& owner, const DropDownStyle& style, int width, int maxHeight);
  void Hide();
  bool IsOpen() const { return IsWindowVisible(); }
  // The current row; -1 for none.
  int HotRow() const { return hot_; }
  // The list the window holds (its root control).
  List* Rows() const { return list_; }

  std::u16string GetWindowClassName() const override { return u"ComboDropDown"; }
  std::u16string GetSkinFile() override { return {}; }
  LResult OnSysCommand(WParam wParam, LParam lParam, bool& handled) override;

 protected:
  std::unique_ptr<Control> BuildRoot(DialogBuilder::WindowAttributes& attributes) override;

 private:
  class RowList;
  class Row;
  // Makes `row` current: in view, focused, and told as the selected item.
  void SetHotRow(int row);
  // The control showing the current row takes the focus (after scrolling handed it another).
  void FocusHotRow();
  bool OnKey(const KeyEvent& key);
  // The list closes first (the notification may change the combo), then the combo's focus is
  // told with the entry it now holds.
  void Pick(int row);
  // Hides the list; false when it was not open.
  bool Close();
  static void TellComboFocus(Combo& combo);
  int VisibleRows() const;

  Combo& combo_;
  List* list_ = nullptr;  // the window's root control
  DropDownStyle style_;
  int hot_ = -1;
};

}  // namespace kit::detail
