#pragma once
// The drop-down combo: a box showing the selected entry and a list of entries that drops down.
#include <cstdint>
#include <memory>

#include "kit/containers.h"
#include "kit/lists.h"
#include "kit/state_images.h"

namespace kit {

namespace detail {
class DropDown;
}

// Drop-down list of ListLabelElement entries. Selecting an entry notifies "itemselect"
// (wParam new index, lParam old index).
class Combo : public Container {
 public:
  Combo();
  ~Combo() override;
  std::u16string_view GetClass() const override { return u"Combo"; }
  // Adds an entry (height 30 unless the element has one). Entries are not shown in place.
  bool Add(std::unique_ptr<ListLabelElement> element);
  // False for an index out of range; selecting the current entry again sends nothing.
  bool SelectItem(int index, bool takeFocus = false);
  int GetCurSel() const { return curSel_; }
  // Tag of the selected entry; 0 when nothing is selected.
  std::uintptr_t GetSelectedTag() const;
  void RemoveAll();
  std::u16string GetText() const override;
  // Opens/closes the drop-down box (the user's click does the same).
  void ShowDropDown();
  void HideDropDown();
  bool IsDroppedDown() const;
  void SetAttribute(std::u16string_view name, std::u16string_view value) override;
  void Paint(detail::Painter& painter) override;
  void OnMouse(const detail::MouseInput& input) override;
  void SetPos(Rect rect) override;
  void SetEnabled(bool enabled) override;
  bool IsInteractive() const override { return true; }
  bool IsFocusable() const override { return IsTabStop(); }
  bool OnKey(const detail::KeyEvent& key) override;
  AccessRole KindAccessRole() const override { return AccessRole::ComboBox; }
  std::u16string GetAccessValue() const override { return GetText(); }
  AccessStates GetAccessStates() const override;
  // Opens the drop-down list, or closes it when it is open.
  bool DoDefaultAction() override;

 protected:
  void LayoutChildren(Rect area) override;

 private:
  // The drop-down list: a popup window of the kit, made when it first opens.
  std::unique_ptr<detail::DropDown> dropDown_;
  int curSel_ = -1;
  StateImages images_;
  Rect itemTextPadding_;
  int itemFont_ = -1;
  std::uint32_t itemTextColor_ = 0;
  std::uint32_t itemHotBkColor_ = 0;  // 0: the kit's accent (contrast.h)
  std::uint32_t itemSelectedBkColor_ = 0;
  Size dropBoxSize_{0, 150};
};

}  // namespace kit
