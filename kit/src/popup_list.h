#pragma once
// A combo's drop-down list: a popup kit window like the menu, on the same host, painter and input
// router as every window, so density, keys, activation and hit-testing are the host's. It lists
// the combo's entries, follows the pointer and the arrow keys, and picks on a click, Enter or
// Space; the popup rules close it (Escape, a click elsewhere). It opens below the combo, or above
// it where there is no room below, inside the work area of the combo's monitor; a list taller
// than its room scrolls. Closing only hides it: the window is made once per combo.
// UI thread only.
#include <cstdint>
#include <memory>

#include "kit/window.h"

namespace kit {
class Combo;
}

namespace kit::detail {

struct PopupListStyle {
  Rect textPadding;
  int font = -1;
  std::uint32_t textColor = 0xFF333333u;
  std::uint32_t hotColor = 0xFFE8F0FEu;
};

class PopupList : public WindowImplBase {
 public:
  explicit PopupList(Combo& combo);
  ~PopupList() override;

  // Shows the list for the combo's entries, `width` wide and at most `maxHeight` tall (0: all
  // rows), at the combo of `owner`. False when the window cannot be made.
  bool Open(WindowImplBase& owner, const PopupListStyle& style, int width, int maxHeight);
  void Hide();
  bool IsOpen() const { return IsWindowVisible(); }
  // The row the pointer or the arrow keys are on; -1 for none.
  int HotRow() const;

  std::u16string GetWindowClassName() const override { return u"ComboDropDown"; }
  std::u16string GetSkinFile() override { return {}; }
  LResult OnSysCommand(WParam wParam, LParam lParam, bool& handled) override;

 protected:
  std::unique_ptr<Control> BuildRoot(DialogBuilder::WindowAttributes& attributes) override;

 private:
  class Rows;
  Combo& combo_;
  Rows* rows_ = nullptr;  // the window's root control
  PopupListStyle style_;
};

}  // namespace kit::detail
