#pragma once
// Popup menu window built from a layout ("Menu.xml"). A click on an item posts kWmMenuCommand
// (1027) to the target window with a heap MenuCommand in wParam and the item in lParam, then the
// menu closes. The receiver owns the record (free it with FreeMenuCommand or delete); if posting
// fails the kit frees it. The menu also closes when it loses the focus.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kit/containers.h"
#include "kit/controls.h"
#include "kit/types.h"
#include "kit/window.h"

namespace kit {

struct MenuCommand {
  char16_t name[256] = {};
  char16_t userData[1024] = {};
  char16_t text[1024] = {};
  std::int32_t checked = 0;
};

// Takes the record back from a message's wParam (null for 0).
std::unique_ptr<MenuCommand> TakeMenuCommand(WParam wParam);

// A menu item: a button with an icon, user data and a check state.
class MenuElement : public Button {
 public:
  std::u16string_view GetClass() const override { return u"MenuElement"; }
  AccessRole KindAccessRole() const override { return AccessRole::MenuItem; }
  // Up and Down move to the item above or below (round the ends), Home and End to the first and
  // last; Enter and Space choose, as a click does.
  bool OnKey(const detail::KeyEvent& key) override;
  void SetAttribute(std::u16string_view name, std::u16string_view value) override;
  void Paint(detail::Painter& painter) override;
  const std::u16string& GetUserData() const { return userData_; }
  bool IsChecked() const { return checked_; }

 private:
  std::u16string icon_;
  std::u16string userData_;
  int iconLeft_ = 14;
  bool checked_ = false;
  bool hasTextPadding_ = false;
  bool hasHotColor_ = false;
  std::uint32_t hotColor_ = 0;
};

// The menu's item list; item settings given here apply to every MenuElement.
class MenuRoot : public VerticalLayout {
 public:
  std::u16string_view GetClass() const override { return u"Menu"; }
  AccessRole KindAccessRole() const override { return AccessRole::Menu; }
  void SetAttribute(std::u16string_view name, std::u16string_view value) override;
  int ItemFont() const { return itemFont_; }
  std::uint32_t ItemHotBkColor() const { return itemHotBkColor_; }
  std::uint32_t ItemTextColor() const { return itemTextColor_; }
  const Rect& ItemTextPadding() const { return itemTextPadding_; }
  Size IconSize() const { return iconSize_; }

 private:
  int itemFont_ = -1;
  std::uint32_t itemHotBkColor_ = 0xFFEFEFEF;
  std::uint32_t itemTextColor_ = 0;
  Rect itemTextPadding_{48, 0, 0, 0};
  Size iconSize_{20, 20};
};

class MenuWnd : public WindowImplBase {
 public:
  MenuWnd();
  ~MenuWnd() override;
  // Builds `layoutFile`, places the menu's top-left at `screenPoint` and shows it topmost.
  // Clicks are posted to `target`. False when the layout cannot be built.
  bool Init(std::u16string_view layoutFile, Point screenPoint, WindowImplBase& target);
  std::u16string GetWindowClassName() const override { return u"MenuWnd"; }
  std::u16string GetSkinFile() override { return layoutFile_; }
  void Notify(TNotifyUI& msg) override;

 private:
  void FitWidthToItems();
  std::u16string layoutFile_;
  WindowImplBase* target_ = nullptr;
};

}  // namespace kit
