/*
 * Shared behaviour of the controls: text, look, state, position, skin attributes and accessibility
 * data. Setters store a value and then pass on what follows from it: Invalidate repaints the
 * current rectangle, NeedParentUpdate asks for a new layout and Announce reports to accessibility.
 * These calls do nothing until Attach supplies the manager, so a control can be set up before it
 * belongs to a window. Skin text enters through ApplyAttributeList, which splits it into pairs for
 * SetAttribute. Painting then works from the stored fields, from the background up to the border.
 */
#include "kit/control.h"

#include <algorithm>

#include "input_router.h"
#include "kit/containers.h"
#include "kit/markup.h"
#include "kit/paint_manager.h"
#include "kit/ui_thread.h"
#include "painter.h"
#include "values.h"

namespace kit {

using detail::EqualsNoCase;

Control::Control() = default;

// An attached control has the manager forget it before it is gone, and the place it occupied is
// repainted.
Control::~Control() {
  if (manager_) {
    manager_->ForgetControl(this);
    manager_->Invalidate(pos_);
  }
}

void Control::Invalidate() {
  ExpectUiThread("Control::Invalidate");
  if (manager_) manager_->Invalidate(pos_);
}

bool Control::IsFocused() const { return manager_ && manager_->Input().Focused() == this; }

// Despite the name, the request goes to the manager and not to the parent.
void Control::NeedParentUpdate() {
  ExpectUiThread("Control::NeedParentUpdate");
  if (manager_) manager_->Relayout();
}

void Control::SetText(std::u16string text) {
  ExpectUiThread("Control::SetText");
  // Text may come from outside (a store's reply): a control never lays out more than a person
  // reads, however much it is handed.
  if (text.size() > kLongestText) {
    std::size_t cut = kLongestText;
    if (text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF) --cut;  // not inside a surrogate pair
    text.resize(cut);
    text += u"…";
  }
  // Compared after the shortening, so handing over the same overlong text twice counts as no
  // change and announces nothing.
  if (text == text_) return;
  text_ = std::move(text);
  Invalidate();
  // A named control's text is its value, as a text field's is; otherwise the text is the name.
  const bool textIsValue = !accName_.empty() || GetAccessRole() == AccessRole::TextField;
  Announce(textIsValue ? AccessChange::Value : AccessChange::Name);
  // Comes on top of the name or value change, for controls marked live.
  if (live_) Announce(AccessChange::LiveText);
}

void Control::SetToolTip(std::u16string text) {
  ExpectUiThread("Control::SetToolTip");
  toolTip_ = std::move(text);
}

void Control::SetVisible(bool visible) {
  ExpectUiThread("Control::SetVisible");
  if (visible_ == visible) return;
  visible_ = visible;
  Invalidate();
  // Must happen within this call: TabLayout::SelectItem hides the old page and right afterwards
  // checks whether the focus was lost.
  if (!visible_ && manager_) manager_->ControlHidden(this);
  OnVisibilityChanged();
  NeedParentUpdate();
  Announce(visible_ ? AccessChange::Shown : AccessChange::Hidden);
}

bool Control::IsVisibleOnScreen() const {
  for (const Control* c = this; c; c = c->GetParent())
    if (!c->IsVisible()) return false;
  return true;
}

void Control::SetEnabled(bool enabled) {
  ExpectUiThread("Control::SetEnabled");
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // A disabled control drops its hot and pushed looks at once. Enabling it again does not bring
  // them back.
  if (!enabled_) {
    hot_ = false;
    pushed_ = false;
  }
  Invalidate();
  Announce(AccessChange::Enabled);
}

void Control::SetAccName(std::u16string name) {
  if (name == accName_) return;
  accName_ = std::move(name);
  Announce(AccessChange::Name);
}

// A plain control means something to accessibility just when it was given a name; it then counts
// as a picture.
AccessRole Control::KindAccessRole() const {
  return accName_.empty() ? AccessRole::None : AccessRole::Picture;
}

std::u16string Control::GetAccessName() const {
  if (!accName_.empty()) return accName_;
  return showHtml_ ? MarkupToPlainText(GetText()) : GetText();
}

// Empty without an explicit name, because the text then already serves as the name. SetText
// follows the same split when it announces a change.
std::u16string Control::GetAccessValue() const {
  if (accName_.empty()) return {};
  return showHtml_ ? MarkupToPlainText(GetText()) : GetText();
}

AccessStates Control::GetAccessStates() const {
  AccessStates states;
  // A hidden or disabled ancestor counts for this control too, so the whole parent chain is
  // walked.
  for (const Control* c = this; c; c = c->GetParent()) {
    if (!c->IsVisible()) states.invisible = true;
    if (!c->IsEnabled()) states.disabled = true;
  }
  // An autofocus control is reported as focusable even if it is no tab stop.
  states.focusable = (IsFocusable() && tabStop_) || autoFocus_;
  states.focused = IsFocused();
  return states;
}

void Control::Announce(AccessChange change) const {
  if (manager_) manager_->AccessChanged(*this, change);
}

void Control::SetBkImage(std::u16string image) {
  bkImage_ = std::move(image);
  Invalidate();
}

void Control::SetForeImage(std::u16string image) {
  foreImage_ = std::move(image);
  Invalidate();
}

void Control::SetBkColor(std::uint32_t argb) {
  bkColor_ = argb;
  Invalidate();
}

void Control::SetTextColor(std::uint32_t argb) {
  textColor_ = argb;
  Invalidate();
}

void Control::SetFixedWidth(int width) {
  // Negative widths are ignored. Zero is allowed and means no fixed width, which lets the layouts
  // stretch the control.
  if (width < 0 || width == fixedWidth_) return;
  fixedWidth_ = width;
  NeedParentUpdate();
}

void Control::SetFixedHeight(int height) {
  if (height < 0 || height == fixedHeight_) return;
  fixedHeight_ = height;
  NeedParentUpdate();
}

void Control::SetHot(bool hot) {
  if (hot_ == hot) return;
  hot_ = hot;
  Invalidate();
}

void Control::SetPushed(bool pushed) {
  if (pushed_ == pushed) return;
  pushed_ = pushed;
  Invalidate();
}

// Looks for words anywhere in the value, so one string can set both axes; an axis that isn't
// mentioned keeps its bits from current. With vertical set, the left, center and right tests are
// skipped.
static int ParseAlign(std::u16string_view value, int current, bool vertical) {
  std::u16string v = detail::ToLower(value);
  int align = current;
  if (!vertical) {
    if (v.find(u"left") != std::u16string::npos)
      align = (align & ~detail::kAlignHMask) | detail::kAlignLeft;
    // The word vcenter contains center, so it has to be ruled out here or it would centre
    // horizontally as well.
    if (v.find(u"center") != std::u16string::npos && v.find(u"vcenter") == std::u16string::npos)
      align = (align & ~detail::kAlignHMask) | detail::kAlignCenter;
    if (v.find(u"right") != std::u16string::npos)
      align = (align & ~detail::kAlignHMask) | detail::kAlignRight;
  }
  if (v.find(u"top") != std::u16string::npos)
    align = (align & ~detail::kAlignVMask) | detail::kAlignTop;
  // Vertical centring is the state with no vertical bits set, hence the clearing alone. A bare
  // center counts as vertical just for the valign attribute.
  if (v.find(u"vcenter") != std::u16string::npos || (vertical && v == u"center"))
    align = (align & ~detail::kAlignVMask);
  if (v.find(u"bottom") != std::u16string::npos)
    align = (align & ~detail::kAlignVMask) | detail::kAlignBottom;
  return align;
}

// Maps a skin attribute, matched without regard to case, to a setter or field. Names that match
// nothing are ignored silently.
void Control::SetAttribute(std::u16string_view name, std::u16string_view value) {
  auto is = [&](std::u16string_view n) { return EqualsNoCase(name, n); };
  auto color = [&](std::uint32_t& out) {
    // A colour that can't be parsed leaves the earlier one in place.
    if (auto c = detail::ParseColor(value)) out = *c;
    Invalidate();
  };
  if (is(u"name"))
    SetName(std::u16string(value));
  else if (is(u"text"))
    SetText(std::u16string(value));
  else if (is(u"tooltip"))
    SetToolTip(std::u16string(value));
  else if (is(u"accname"))
    SetAccName(std::u16string(value));
  else if (is(u"tabstop"))
    tabStop_ = detail::ParseBool(value);
  else if (is(u"autofocus"))
    autoFocus_ = detail::ParseBool(value);
  else if (is(u"live"))
    live_ = detail::ParseBool(value);
  else if (is(u"accrole"))
    skinRole_ = detail::ParseAccessRole(value);
  else if (is(u"visible"))
    SetVisible(detail::ParseBool(value));
  else if (is(u"enabled"))
    SetEnabled(detail::ParseBool(value));
  else if (is(u"mouse")) {
    mouseEnabled_ = detail::ParseBool(value);
  } else if (is(u"tag"))
    SetTag(static_cast<std::uintptr_t>(std::max(0, detail::ParseInt(value))));
  else if (is(u"width"))
    SetFixedWidth(detail::ParseInt(value));
  else if (is(u"height"))
    SetFixedHeight(detail::ParseInt(value));
  else if (is(u"minwidth"))
    minWidth_ = detail::ParseInt(value);
  else if (is(u"maxwidth"))
    maxWidth_ = detail::ParseInt(value);
  else if (is(u"minheight"))
    minHeight_ = detail::ParseInt(value);
  else if (is(u"maxheight"))
    maxHeight_ = detail::ParseInt(value);
  else if (is(u"padding"))
    padding_ = detail::ParseRect(value);
  else if (is(u"float"))
    float_ = detail::ParseBool(value);
  else if (is(u"pos")) {
    // A rectangle of {10, 10, 110, 40} also gives width 100 and height 30 where none is set yet. A
    // width or height attribute that comes later still replaces them.
    floatPos_ = detail::ParseRect(value);
    // A size from pos serves layouts that place the control without float.
    if (floatPos_.Width() > 0 && fixedWidth_ == 0) fixedWidth_ = floatPos_.Width();
    if (floatPos_.Height() > 0 && fixedHeight_ == 0) fixedHeight_ = floatPos_.Height();
  } else if (is(u"bkcolor"))
    color(bkColor_);
  else if (is(u"bkcolor2"))
    color(bkColor2_);
  else if (is(u"bordercolor"))
    color(borderColor_);
  else if (is(u"textcolor"))
    color(textColor_);
  else if (is(u"disabledtextcolor"))
    color(disabledTextColor_);
  else if (is(u"bordersize"))
    borderSize_ = detail::ParseInt(value);
  else if (is(u"borderround"))
    borderRound_ = detail::ParseSize(value);
  else if (is(u"bkimage"))
    SetBkImage(std::u16string(value));
  else if (is(u"foreimage"))
    SetForeImage(std::u16string(value));
  else if (is(u"font"))
    SetFontId(detail::ParseInt(value, -1));
  else if (is(u"align"))
    align_ = ParseAlign(value, align_, false);
  else if (is(u"valign"))
    align_ = ParseAlign(value, align_, true);
  else if (is(u"textpadding"))
    textPadding_ = detail::ParseRect(value);
  else if (is(u"showhtml"))
    showHtml_ = detail::ParseBool(value);
  else if (is(u"multiline") || is(u"wordbreak"))
    multiline_ = detail::ParseBool(value);
  else if (is(u"endellipsis"))
    endEllipsis_ = detail::ParseBool(value);
  else if (is(u"cursor")) {
    std::u16string v = detail::ToLower(value);
    cursor_ = v == u"hand" ? 1 : v == u"ibeam" ? 2 : 0;
  }
}

// Reads pairs such as text="Don't" width='80'. A value ends at the same kind of quote that opened
// it, so the other kind may appear inside; there is no escape. The first malformed pair ends the
// reading, and pairs before it stay applied.
void Control::ApplyAttributeList(std::u16string_view list) {
  std::size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() &&
           (list[i] == u' ' || list[i] == u'\t' || list[i] == u'\n' || list[i] == u'\r'))
      ++i;
    std::size_t eq = list.find(u'=', i);
    if (eq == std::u16string_view::npos) break;
    std::u16string_view attr = list.substr(i, eq - i);
    while (!attr.empty() && attr.back() == u' ') attr.remove_suffix(1);
    std::size_t q = eq + 1;
    while (q < list.size() && list[q] == u' ') ++q;
    if (q >= list.size() || (list[q] != u'"' && list[q] != u'\'')) break;
    std::size_t end = list.find(list[q], q + 1);
    if (end == std::u16string_view::npos) break;
    SetAttribute(attr, list.substr(q + 1, end - q - 1));
    i = end + 1;
  }
}

void Control::Attach(PaintManager* manager, Container* parent) {
  manager_ = manager;
  parent_ = parent;
  // Runs after both pointers are set, so an override can already use the manager and the parent.
  OnAttached();
}

// Ignores the space on offer. A zero in either direction tells the layouts that the control has no
// size of its own there.
Size Control::EstimateSize(Size) { return Size{fixedWidth_, fixedHeight_}; }

void Control::SetPos(Rect rect) {
  if (rect == pos_) return;
  // Invalidate works on pos_, so it is called once for the old place, which must be cleared, and
  // again for the new one.
  Invalidate();
  pos_ = rect;
  Invalidate();
}

void Control::Paint(detail::Painter& painter) {
  // The clip comes before any drawing, so that fills, pictures and border all stay inside the
  // rounded corners.
  if (borderRound_.cx > 0 || borderRound_.cy > 0) {
    painter.Raw().ClipRoundRect(painter.Bounds(), borderRound_);
    // The border and fills of a rounded control follow its curve smoothly.
    painter.Raw().SetSmoothEdges(true);
  }
  painter.Fill(bkColor_, bkColor2_);
  painter.DrawImage(bkImage_);
  // State pictures (buttons) lie between the background and the fore picture, so an icon set
  // as foreimage stays visible over every state.
  PaintStatusImage(painter);
  painter.DrawImage(foreImage_);
  // Drawn last, so no picture covers the border.
  painter.Border(borderColor_, borderSize_);
}

Rect Control::GetTextArea() const {
  return Rect{pos_.left + textPadding_.left, pos_.top + textPadding_.top,
              pos_.right - textPadding_.right, pos_.bottom - textPadding_.bottom};
}

Rect Control::GetTextBounds() const {
  const Rect area = GetTextArea();
  const Rect laid =
      detail::TextBoundingRect(GetManager(), GetText(), area, font_, align_, showHtml_, multiline_);
  // Any empty result is turned into an all-zero rectangle, so callers get one form of no text.
  if (laid.IsEmpty()) return Rect{};
  return laid;
}

int Control::GetTextLineHeight() const { return detail::LineHeight(GetManager(), font_); }

void Control::PaintText(detail::Painter& painter, std::uint32_t color, bool html) {
  // The disabled colour, when set, overrides even the colour the caller passed. A final colour of
  // zero is drawn as opaque black.
  if (!enabled_ && disabledTextColor_) color = disabledTextColor_;
  // Uses the painter's bounds, while GetTextArea applies the same padding to pos_.
  const Rect area = detail::Inflate(painter.Bounds(), -textPadding_.left, -textPadding_.top,
                                    -textPadding_.right, -textPadding_.bottom);
  painter.Text(GetText(), area, font_, color ? color : 0xFF000000u, align_, html, multiline_,
               endEllipsis_);
}

}  // namespace kit
