/*
 * A selection box that keeps its entries as child controls but draws just the chosen entry's text
 * in its own area. The index curSel_ ties the parts together: SelectItem changes it and notifies,
 * the getters and Paint read it, and RemoveAll resets it. Mouse, wheel, key and accessibility
 * input end in SelectItem, ShowDropDown or HideDropDown. The popup is created on the first opening
 * and reused after that, and its open state feeds back into the painting and the accessibility
 * states.
 */
#include <algorithm>

#include "drop_down.h"
#include "input_router.h"
#include "kit/combo.h"
#include "kit/paint_manager.h"
#include "kit/window.h"
#include "painter.h"
#include "values.h"

namespace kit {

using detail::EqualsNoCase;

Combo::Combo() {
  itemTextPadding_ = Rect{4, 0, 4, 0};
  textPadding_ = Rect{6, 0, 20, 0};
}

// The popup was built on a reference to this combo, so it goes first, while the entries still
// exist.
Combo::~Combo() {
  dropDown_.reset();
  children_.clear();
}

bool Combo::Add(std::unique_ptr<ListLabelElement> element) {
  if (!element) return false;
  return Container::Add(std::move(element));
}

bool Combo::SelectItem(int index, bool takeFocus) {
  if (index < 0 || index >= GetCount()) return false;
  // Choosing the current entry again succeeds quietly: no notification goes out and the focus
  // stays where it is, even with takeFocus set.
  if (index == curSel_) return true;
  const int old = curSel_;
  // After RemoveAll the old index is -1; GetItemAt then gives null, the cast of null is null, and
  // nothing is deselected.
  if (auto* previous = dynamic_cast<ListLabelElement*>(GetItemAt(old)))
    previous->SetSelected(false);
  curSel_ = index;
  if (auto* now = dynamic_cast<ListLabelElement*>(GetItemAt(index))) now->SetSelected(true);
  if (takeFocus && GetManager()) GetManager()->Input().SetFocus(this);
  Invalidate();
  Announce(AccessChange::Value);
  // The notification goes last, so a handler that asks the combo already gets the new entry. It
  // carries the new index and then the old one.
  if (PaintManager* pm = GetManager())
    pm->SendNotify(this, kNotifyItemSelect, static_cast<WParam>(index), old);
  return true;
}

std::uintptr_t Combo::GetSelectedTag() const {
  Control* item = GetItemAt(curSel_);
  return item ? item->GetTag() : 0;
}

void Combo::RemoveAll() {
  // The popup closes before the entries it lists are destroyed.
  HideDropDown();
  curSel_ = -1;
  Container::RemoveAll();
  Invalidate();
}

std::u16string Combo::GetText() const {
  Control* item = GetItemAt(curSel_);
  return item ? item->GetText() : std::u16string();
}

void Combo::ShowDropDown() {
  PaintManager* manager = GetManager();
  WindowImplBase* window = manager ? manager->GetWindow() : nullptr;
  if (!window || !window->IsWindow() || !IsEnabled() || GetCount() == 0) return;
  if (!dropDown_) dropDown_ = std::make_unique<detail::DropDown>(*this);
  detail::DropDownStyle style;
  style.textPadding = itemTextPadding_;
  style.font = itemFont_ >= 0 ? itemFont_ : GetFontId();
  // A colour of zero means not set and leaves the style's own default standing. The hot colour is
  // handed over even when it is zero.
  if (itemTextColor_) style.textColor = itemTextColor_;
  style.hotColor = itemHotBkColor_;
  if (itemSelectedBkColor_) style.selectedColor = itemSelectedBkColor_;
  // Without a positive width in dropBoxSize_ the popup is as wide as the combo itself.
  const int width = dropBoxSize_.cx > 0 ? dropBoxSize_.cx : GetPos().Width();
  if (dropDown_->Open(*window, style, width, dropBoxSize_.cy)) Invalidate();
}

void Combo::HideDropDown() {
  if (dropDown_) dropDown_->Hide();
}

bool Combo::IsDroppedDown() const { return dropDown_ && dropDown_->IsOpen(); }

AccessStates Combo::GetAccessStates() const {
  AccessStates states = Container::GetAccessStates();
  states.expandable = true;
  states.expanded = IsDroppedDown();
  return states;
}

// Toggles the popup. True means the action was accepted; ShowDropDown may still decline, for
// instance when there is no window.
bool Combo::DoDefaultAction() {
  if (!IsEnabled() || !IsVisibleOnScreen() || GetCount() == 0) return false;
  if (IsDroppedDown())
    HideDropDown();
  else
    ShowDropDown();
  return true;
}

void Combo::SetAttribute(std::u16string_view name, std::u16string_view value) {
  auto is = [&](std::u16string_view n) { return EqualsNoCase(name, n); };
  if (images_.SetAttribute(name, value)) return;
  if (is(u"itemtextpadding"))
    itemTextPadding_ = detail::ParseRect(value);
  else if (is(u"itemfont"))
    itemFont_ = detail::ParseInt(value, -1);
  else if (is(u"itemtextcolor"))
    itemTextColor_ = detail::ParseColor(value).value_or(0);
  else if (is(u"itemhotbkcolor"))
    itemHotBkColor_ = detail::ParseColor(value).value_or(0);
  else if (is(u"itemselectedbkcolor"))
    itemSelectedBkColor_ = detail::ParseColor(value).value_or(0);
  else if (is(u"dropboxsize"))
    dropBoxSize_ = detail::ParseSize(value);
  else if (is(u"itemalign") || is(u"vscrollbar") || is(u"itemshowhtml")) {
  } else
    Container::SetAttribute(name, value);
}

void Combo::Paint(detail::Painter& painter) {
  Control::Paint(painter);
  // The first match wins: a disabled combo never looks pushed or hot, and an open popup keeps the
  // pushed look after the button is up.
  const VisualState state = !IsEnabled()                    ? VisualState::Disabled
                            : IsPushed() || IsDroppedDown() ? VisualState::Pushed
                            : IsHot()                       ? VisualState::Hot
                                                            : VisualState::Normal;
  const bool imaged = painter.DrawImage(images_.For(state)) || painter.DrawImage(images_.normal);
  const Rect r = painter.Bounds();
  if (!imaged) {
    // No picture in the skin: a plain box with an arrow.
    painter.Raw().StrokeRect(r, IsHot() ? 0xFF2D8CF0u : 0xFFC8C8C8u, 1);
    // For a box from 0,0 to 100,25 this gives cx 89 and cy 12, so the arrow spans x 85 to 93. The
    // default right text padding of 20 ends the text at 80, clear of it.
    const int cx = r.right - 11, cy = r.top + (r.Height() - 1) / 2;
    painter.Raw().FillPolygon({Point{cx - 4, cy - 2}, Point{cx + 4, cy - 2}, Point{cx, cy + 3}},
                              0xFF666666u);
  }
  if (Control* item = GetItemAt(curSel_)) {
    const Rect area = detail::Inflate(r, -textPadding_.left, -textPadding_.top, -textPadding_.right,
                                      -textPadding_.bottom);
    painter.Text(item->GetText(), area, GetFontId(), GetTextColor() ? GetTextColor() : 0xFF333333u,
                 detail::kAlignLeft, false, false, true);
  }
}

void Combo::OnMouse(const detail::MouseInput& input) {
  switch (input.action) {
    case detail::MouseAction::Enter:
      SetHot(true);
      break;
    case detail::MouseAction::Leave:
      SetHot(false);
      break;
    case detail::MouseAction::Press:
    case detail::MouseAction::DoubleClick:
      SetPushed(true);
      break;
    case detail::MouseAction::Release:
      SetPushed(false);
      if (input.inside) ShowDropDown();
      break;
    case detail::MouseAction::Wheel: {
      if (!IsEnabled() || GetCount() == 0) break;
      // Rolling down moves to the next entry. The clamp stops at both ends, and with nothing
      // selected (-1) either direction lands on entry 0.
      const int next = std::clamp(curSel_ + (input.wheelDelta < 0 ? 1 : -1), 0, GetCount() - 1);
      SelectItem(next, true);
      break;
    }
    default:
      break;
  }
}

void Combo::SetPos(Rect rect) { Container::SetPos(rect); }

void Combo::LayoutChildren(Rect) {
  // Entries are drawn by the drop-down box, not in place.
  const Rect p = GetPos();
  for (auto& child : children_) child->SetPos(Rect{p.left, p.top, p.left, p.top});
}

bool Combo::OnKey(const detail::KeyEvent& key) {
  if (GetCount() == 0) return false;
  // Alt+Down has to be tested before the plain arrows below, or it would move the selection
  // instead of opening the list.
  if (key.key == detail::Key::F4 || (key.alt && key.key == detail::Key::Down) ||
      key.key == detail::Key::Space) {
    ShowDropDown();
    return true;
  }
  if (key.key == detail::Key::Up || key.key == detail::Key::Down) {
    SelectItem(std::clamp(curSel_ + (key.key == detail::Key::Up ? -1 : 1), 0, GetCount() - 1));
    return true;
  }
  return false;
}

void Combo::SetEnabled(bool enabled) {
  if (!enabled) HideDropDown();
  Container::SetEnabled(enabled);
}

}  // namespace kit
