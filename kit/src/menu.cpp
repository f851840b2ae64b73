/*
 * Shows a popup menu at a screen point and reports the chosen item to a target window. MenuRoot
 * holds defaults that its MenuElement items fall back on when they paint. MenuWnd::Init creates
 * the window, widens it to its items, places it and shows it. A click on an item reaches Notify,
 * which posts a heap-allocated MenuCommand to the target and closes the menu; the receiver takes
 * ownership through TakeMenuCommand.
 */
#include "kit/menu.h"

#include <algorithm>
#include <vector>

#include "input_router.h"
#include "kit/application.h"
#include "painter.h"
#include "values.h"
#include "window_host.h"

namespace kit {

using detail::EqualsNoCase;

namespace {

// N comes from the array itself. Longer text is cut to leave room for the terminator: "abcde" in a
// field of 4 becomes "abc".
template <std::size_t N>
void CopyField(char16_t (&field)[N], std::u16string_view text) {
  const std::size_t n = std::min(text.size(), N - 1);
  std::copy_n(text.data(), n, field);
  field[n] = u'\0';
}

}  // namespace

// Takes over the pointer that Notify released into the message. Call it once for each message: a
// second call with the same value would delete the command twice. Zero gives an empty pointer.
std::unique_ptr<MenuCommand> TakeMenuCommand(WParam wParam) {
  return std::unique_ptr<MenuCommand>(reinterpret_cast<MenuCommand*>(wParam));
}

// An unreadable hot colour keeps the current one, while an unreadable text colour becomes 0, which
// MenuElement::Paint takes as not set.
void MenuRoot::SetAttribute(std::u16string_view name, std::u16string_view value) {
  if (EqualsNoCase(name, u"itemfont"))
    itemFont_ = detail::ParseInt(value, -1);
  else if (EqualsNoCase(name, u"itemhotbkcolor"))
    itemHotBkColor_ = detail::ParseColor(value).value_or(itemHotBkColor_);
  else if (EqualsNoCase(name, u"itemtextcolor"))
    itemTextColor_ = detail::ParseColor(value).value_or(0);
  else if (EqualsNoCase(name, u"itemtextpadding"))
    itemTextPadding_ = detail::ParseRect(value);
  else if (EqualsNoCase(name, u"iconsize"))
    iconSize_ = detail::ParseSize(value);
  else
    VerticalLayout::SetAttribute(name, value);
}

void MenuElement::SetAttribute(std::u16string_view name, std::u16string_view value) {
  if (EqualsNoCase(name, u"icon"))
    icon_ = value;
  else if (EqualsNoCase(name, u"userdata"))
    userData_ = value;
  else if (EqualsNoCase(name, u"checked"))
    checked_ = detail::ParseBool(value);
  else if (EqualsNoCase(name, u"iconpadding"))
    iconLeft_ = detail::ParseRect(value).left;
  else if (EqualsNoCase(name, u"textpadding") || EqualsNoCase(name, u"itemtextpadding")) {
    // The flag records that the item has a padding of its own, since a padding of zero is a valid
    // choice and could not stand for "use the menu's". The hot colour below works the same way.
    textPadding_ = detail::ParseRect(value);
    hasTextPadding_ = true;
  } else if (EqualsNoCase(name, u"hotbkcolor") || EqualsNoCase(name, u"itemhotbkcolor")) {
    hotColor_ = detail::ParseColor(value).value_or(0);
    hasHotColor_ = true;
  } else {
    Button::SetAttribute(name, value);
  }
}

// Font, padding and colours are settled in one order: the item's own value, then the menu's, then
// a fixed one. An item whose parent is no MenuRoot still paints, with the fixed values.
void MenuElement::Paint(detail::Painter& painter) {
  const auto* menu = dynamic_cast<const MenuRoot*>(GetParent());
  Control::Paint(painter);
  if (IsHot() && IsEnabled()) {
    const std::uint32_t hot = hasHotColor_ ? hotColor_
                              : menu       ? menu->ItemHotBkColor()
                                           : 0xFFEFEFEFu;
    // Must come before the icon and the text, which it would otherwise cover.
    painter.Fill(hot);
  }
  const Size icon = menu ? menu->IconSize() : Size{20, 20};
  const Rect b = painter.Bounds();
  if (!icon_.empty()) {
    const int left = b.left + iconLeft_, top = b.top + (b.Height() - icon.cy) / 2;
    painter.DrawImage(icon_, Rect{left, top, left + icon.cx, top + icon.cy});
  }
  const Rect pad = hasTextPadding_ ? textPadding_
                   : menu          ? menu->ItemTextPadding()
                                   : Rect{48, 0, 0, 0};
  const int font = GetFontId() >= 0 ? GetFontId() : menu ? menu->ItemFont() : -1;
  std::uint32_t color = GetTextColor()                  ? GetTextColor()
                        : menu && menu->ItemTextColor() ? menu->ItemTextColor()
                                                        : 0xFF333333u;
  // Negative amounts shrink the box by the padding. The last two flags keep the text on one line
  // and ask for an ellipsis.
  painter.Text(GetText(), detail::Inflate(b, -pad.left, -pad.top, -pad.right, -pad.bottom), font,
               color, detail::kAlignLeft, IsShowHtml(), false, true);
}

// Moves the focus between the visible, enabled items of the menu, wrapping at both ends; other
// keys go to Button. The list is built anew on each key, so items hidden or disabled meanwhile are
// left out.
bool MenuElement::OnKey(const detail::KeyEvent& key) {
  using detail::Key;
  auto* menu = dynamic_cast<MenuRoot*>(GetParent());
  const bool moves =
      key.key == Key::Up || key.key == Key::Down || key.key == Key::Home || key.key == Key::End;
  if (!menu || !moves || !GetManager()) return Button::OnKey(key);
  std::vector<MenuElement*> items;
  for (int i = 0; i < menu->GetCount(); ++i) {
    auto* item = dynamic_cast<MenuElement*>(menu->GetItemAt(i));
    if (item && item->IsVisible() && item->IsEnabled()) items.push_back(item);
  }
  if (items.empty()) return true;
  const auto count = static_cast<std::ptrdiff_t>(items.size());
  const auto at = std::find(items.begin(), items.end(), this) - items.begin();
  std::ptrdiff_t next = 0;
  // Adding count keeps the remainder from going negative: with four items, Up from 0 gives 3 and
  // Down from 3 gives 0. Home keeps the initial 0.
  if (key.key == Key::Up) next = (at - 1 + count) % count;
  if (key.key == Key::Down) next = (at + 1) % count;
  if (key.key == Key::End) next = count - 1;
  GetManager()->Input().SetFocus(items[static_cast<std::size_t>(next)]);
  return true;
}

MenuWnd::MenuWnd() {
  fatalWithoutLayout_ = false;
  // A popup: topmost, no task bar entry, closes when the user clicks elsewhere.
  popup_ = true;
}

MenuWnd::~MenuWnd() = default;

bool MenuWnd::Init(std::u16string_view layoutFile, Point screenPoint, WindowImplBase& target) {
  layoutFile_ = std::u16string(layoutFile);
  target_ = &target;
  if (!Create(&target, u"")) return false;
  // The menu is called what its layout names it (the button that opens it says the same).
  if (GetAccessName().empty())
    if (Control* root = paintManager_.GetRoot()) SetAccessName(root->GetAccessName());
  // The width is settled before the window is placed, so the placing works with the final size,
  // and both happen before the window is shown.
  FitWidthToItems();
  MoveWindowInside(screenPoint);
  ShowWindow(true);
  return true;
}

void MenuWnd::FitWidthToItems() {
  // The layout gives the menu's usual size; an item text wider than that widens the menu
  // rather than being cut.
  auto* menu = dynamic_cast<MenuRoot*>(paintManager_.GetRoot());
  if (!menu) return;
  int needed = 0;
  for (int i = 0; i < menu->GetCount(); ++i) {
    auto* item = dynamic_cast<MenuElement*>(menu->GetItemAt(i));
    if (!item) continue;
    const int font = item->GetFontId() >= 0 ? item->GetFontId() : menu->ItemFont();
    const int text = detail::MeasureText(&paintManager_, item->GetText(), font, item->IsShowHtml());
    // The 16 leaves room to the right of the text. With a left padding of 48 and a text of 200,
    // needed is 264; a client width of 240 and insets of 2 on each side then make extra 28.
    needed = std::max(needed, menu->ItemTextPadding().left + text + 16);
  }
  const Rect client = paintManager_.GetClientRect();
  const int extra = needed - client.Width() + menu->GetInset().left + menu->GetInset().right;
  // The menu only grows; one already wide enough keeps the width from its layout.
  if (extra <= 0) return;
  ResizeClient(Size{extra, 0});
}

void MenuWnd::Notify(TNotifyUI& msg) {
  if (msg.type != kNotifyClick || !msg.sender) return;
  auto* item = dynamic_cast<MenuElement*>(msg.sender);
  if (!item) return;
  // The texts are copied into the command because the menu closes right after posting. Until the
  // post succeeds the unique_ptr owns it, so a missing target or a failed post frees it here.
  auto command = std::make_unique<MenuCommand>();
  CopyField(command->name, item->GetName());
  CopyField(command->userData, item->GetUserData());
  CopyField(command->text, item->GetText());
  command->checked = item->IsChecked() ? 1 : 0;
  if (target_ && target_->PostMessage(kWmMenuCommand, reinterpret_cast<WParam>(command.get()),
                                      reinterpret_cast<LParam>(item))) {
    command.release();  // the receiver owns it now
  }
  Close();
}

}  // namespace kit
