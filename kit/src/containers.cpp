/*
 * Owns child controls and gives them their places inside a parent's rectangle. SetPos stores the
 * rectangle and passes the area inside the inset to LayoutChildren, which the layouts override:
 * children share the same area, line up in a column or row, or act as tab pages of which one is
 * visible. Changes to the child list or the selected page ask the manager for a new layout through
 * NeedParentUpdate. Attach runs down the tree, so that children learn their manager and parent.
 */
#include "kit/containers.h"

#include <algorithm>

#include "input_router.h"
#include "kit/paint_manager.h"
#include "values.h"

namespace kit {

using detail::EqualsNoCase;

Container::Container() = default;

Container::~Container() {
  // Children go first, while this container (their parent) is still whole.
  children_.clear();
}

bool Container::Add(std::unique_ptr<Control> control) {
  return AddAt(std::move(control), GetCount());
}

// Takes ownership in any case: a control refused for its index is destroyed with the parameter. An
// index equal to the count appends.
bool Container::AddAt(std::unique_ptr<Control> control, int index) {
  if (!control || index < 0 || index > GetCount()) return false;
  Control* raw = control.get();
  children_.insert(children_.begin() + index, std::move(control));
  raw->Attach(GetManager(), this);
  NeedParentUpdate();
  return true;
}

bool Container::Remove(Control* control) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [&](const std::unique_ptr<Control>& c) { return c.get() == control; });
  if (it == children_.end()) return false;
  // The child leaves the list before it is destroyed, so code reached from its destructor finds no
  // half-dead entry in children_. The caller's pointer is dangling afterwards.
  std::unique_ptr<Control> doomed = std::move(*it);
  children_.erase(it);
  doomed.reset();
  NeedParentUpdate();
  return true;
}

void Container::RemoveAll() {
  if (children_.empty()) return;
  children_.clear();
  NeedParentUpdate();
}

// Null for an index out of range, which lets callers pass a selection of -1 without checking it
// first.
Control* Container::GetItemAt(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return children_[static_cast<std::size_t>(index)].get();
}

int Container::GetItemIndex(const Control* control) const {
  for (int i = 0; i < GetCount(); ++i)
    if (children_[static_cast<std::size_t>(i)].get() == control) return i;
  return -1;
}

void Container::SetAttribute(std::u16string_view name, std::u16string_view value) {
  if (EqualsNoCase(name, u"inset"))
    inset_ = detail::ParseRect(value);
  else if (EqualsNoCase(name, u"childpadding"))
    childPadding_ = detail::ParseInt(value);
  else if (EqualsNoCase(name, u"childalign")) {
    std::u16string v = detail::ToLower(value);
    childAlign_ = v == u"center" ? 1 : v == u"right" ? 2 : 0;
  } else if (EqualsNoCase(name, u"childvalign")) {
    std::u16string v = detail::ToLower(value);
    childVAlign_ = v == u"vcenter" || v == u"center" ? 1 : v == u"bottom" ? 2 : 0;
  } else {
    Control::SetAttribute(name, value);
  }
}

void Container::Attach(PaintManager* manager, Container* parent) {
  // This container's own OnAttached runs inside this call, before the children below receive the
  // manager.
  Control::Attach(manager, parent);
  for (auto& child : children_) child->Attach(manager, this);
}

void Container::SetEnabled(bool enabled) { Control::SetEnabled(enabled); }

Rect Container::ContentRect() const {
  Rect r = GetPos();
  r.left += inset_.left;
  r.top += inset_.top;
  r.right -= inset_.right;
  r.bottom -= inset_.bottom;
  // Insets larger than the rectangle leave an empty area, never a negative one: a width of 10 with
  // insets of 8 on both sides gives left 8 and right 8.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

void Container::SetPos(Rect rect) {
  Control::SetPos(rect);
  // Runs even when the rectangle is unchanged, since children may have been added, shown or
  // resized since the last layout.
  LayoutChildren(ContentRect());
}

// A maximum of zero or less means no limit. The minimum is applied last and wins a conflict: 50
// with minimum 40 and maximum 30 becomes 40.
static int Clamp(int v, int lo, int hi) {
  if (hi > 0 && v > hi) v = hi;
  if (v < lo) v = lo;
  return v;
}

// Float positions count from the parent's full rectangle, not from its inset area. A position of
// {10, 20, 60, 50} in a parent at 100,100 becomes {110, 120, 160, 150}; without a positive width
// or height there, the fixed size is used.
static Rect FloatRect(const Control& child, const Rect& parentPos) {
  Rect p = child.GetFloatPos();
  int w = p.right > p.left ? p.Width() : child.GetFixedWidth();
  int h = p.bottom > p.top ? p.Height() : child.GetFixedHeight();
  return Rect{parentPos.left + p.left, parentPos.top + p.top, parentPos.left + p.left + w,
              parentPos.top + p.top + h};
}

void Container::PlaceStacked(Control& child, Rect area) {
  if (child.IsFloat()) {
    child.SetPos(FloatRect(child, GetPos()));
    return;
  }
  const Rect pad = child.GetPadding();
  Rect r{area.left + pad.left, area.top + pad.top, area.right - pad.right,
         area.bottom - pad.bottom};
  Size est = child.EstimateSize(Size{r.Width(), r.Height()});
  // An estimate of zero, or one that doesn't fit, makes the child fill the width. Otherwise
  // alignment shifts it: 40 wide in 100 starts at 30 when centred and at 60 when right-aligned.
  // The height below works the same way.
  if (est.cx > 0 && est.cx < r.Width()) {
    int off = childAlign_ == 1   ? (r.Width() - est.cx) / 2
              : childAlign_ == 2 ? r.Width() - est.cx
                                 : 0;
    r.left += off;
    r.right = r.left + est.cx;
  }
  if (est.cy > 0 && est.cy < r.Height()) {
    int off = childVAlign_ == 1   ? (r.Height() - est.cy) / 2
              : childVAlign_ == 2 ? r.Height() - est.cy
                                  : 0;
    r.top += off;
    r.bottom = r.top + est.cy;
  }
  child.SetPos(r);
}

void Container::LayoutChildren(Rect area) {
  for (auto& child : children_) {
    // A hidden child keeps its old rectangle until it is shown and laid out again.
    if (!child->IsVisible()) continue;
    PlaceStacked(*child, area);
  }
}

// ---- vertical and horizontal layouts ----

Size VerticalLayout::EstimateSize(Size available) { return Control::EstimateSize(available); }
Size HorizontalLayout::EstimateSize(Size available) { return Control::EstimateSize(available); }

namespace {

// Lays children along one axis. `vertical` picks the axis; the cross axis fills or aligns.
void LayoutAlongAxis(std::vector<std::unique_ptr<Control>>& children, Rect area, Rect parentPos,
                     int childPadding, int crossAlign, int mainAlign, bool vertical) {
  struct Item {
    Control* control;
    Size est;
    int main = 0;
  };
  std::vector<Item> items;
  const int areaMain = vertical ? area.Height() : area.Width();
  const int areaCross = vertical ? area.Width() : area.Height();
  int fixedTotal = 0;
  int stretchCount = 0;
  // First pass: measure. Floating children are placed at once and take no room in the row; a child
  // with no size along the axis counts as stretching, though its padding is still reserved.
  for (auto& child : children) {
    if (!child->IsVisible()) continue;
    if (child->IsFloat()) {
      child->SetPos(FloatRect(*child, parentPos));
      continue;
    }
    const Rect pad = child->GetPadding();
    Size avail = vertical ? Size{area.Width() - pad.left - pad.right, areaMain}
                          : Size{areaMain, area.Height() - pad.top - pad.bottom};
    Item item{child.get(), child->EstimateSize(avail)};
    const int mainFixed = vertical ? item.est.cy : item.est.cx;
    const int mainPad = vertical ? pad.top + pad.bottom : pad.left + pad.right;
    if (mainFixed > 0)
      fixedTotal += mainFixed;
    else
      ++stretchCount;
    fixedTotal += mainPad;
    items.push_back(item);
  }
  // With no items the unsigned size() - 1 below would wrap around.
  if (items.empty()) return;
  fixedTotal += childPadding * static_cast<int>(items.size() - 1);
  // Children that need more than the area leave no spare room and simply run past its end.
  const int spare = std::max(0, areaMain - fixedTotal);
  // Stretching children share the spare room equally and the last one takes the rounding
  // remainder. In 100 with one fixed child of 31, two stretching ones and gaps of 4, 61 is spare,
  // so they get 30 and 31.
  int perStretch = stretchCount > 0 ? spare / stretchCount : 0;
  int lastExtra = stretchCount > 0 ? spare - perStretch * stretchCount : 0;
  int cursor = vertical ? area.top : area.left;
  // Alignment along the axis matters just when no child stretches, because otherwise the spare
  // room is already given away.
  if (stretchCount == 0 && mainAlign != 0) cursor += mainAlign == 1 ? spare / 2 : spare;
  int stretchSeen = 0;
  for (Item& item : items) {
    Control& c = *item.control;
    const Rect pad = c.GetPadding();
    int main = vertical ? item.est.cy : item.est.cx;
    if (main <= 0) {
      main = perStretch + (++stretchSeen == stretchCount ? lastExtra : 0);
      // The limits apply after the sharing; what one child gains or loses here is not passed on to
      // the others.
      main = vertical ? Clamp(main, c.GetMinHeight(), c.GetMaxHeight())
                      : Clamp(main, c.GetMinWidth(), c.GetMaxWidth());
    }
    const int crossPadBefore = vertical ? pad.left : pad.top;
    const int crossPadAfter = vertical ? pad.right : pad.bottom;
    int cross = vertical ? item.est.cx : item.est.cy;
    const int crossRoom = areaCross - crossPadBefore - crossPadAfter;
    int crossStart = (vertical ? area.left : area.top) + crossPadBefore;
    // Across the axis a child without a size, or with one too large, fills the room. The max keeps
    // padding wider than the area from giving a negative size.
    if (cross <= 0 || cross > crossRoom) {
      cross = std::max(0, crossRoom);
    } else if (crossAlign == 1) {
      crossStart += (crossRoom - cross) / 2;
    } else if (crossAlign == 2) {
      crossStart += crossRoom - cross;
    }
    cursor += vertical ? pad.top : pad.left;
    Rect r = vertical ? Rect{crossStart, cursor, crossStart + cross, cursor + main}
                      : Rect{cursor, crossStart, cursor + main, crossStart + cross};
    c.SetPos(r);
    cursor += main + (vertical ? pad.bottom : pad.right) + childPadding;
  }
}

}  // namespace

void VerticalLayout::LayoutChildren(Rect area) {
  LayoutAlongAxis(children_, area, GetPos(), childPadding_, childAlign_, childVAlign_, true);
}

// The two alignments swap roles here: the vertical one works across the row and the horizontal one
// along it.
void HorizontalLayout::LayoutChildren(Rect area) {
  LayoutAlongAxis(children_, area, GetPos(), childPadding_, childVAlign_, childAlign_, false);
}

// ---- tab layout ----

bool TabLayout::SelectItem(int index) {
  if (index < 0 || index >= GetCount()) return false;
  if (index == curSel_) return true;
  const int old = curSel_;
  curSel_ = index;
  ShowOnly(index);
  NeedParentUpdate();
  // A page that replaces the one holding the focus (hiding it dropped the focus) takes it: the
  // user arrives there, and a screen reader says where.
  if (PaintManager* pm = GetManager(); pm && !pm->Input().Focused())
    pm->Input().FocusOnArrival(GetItemAt(index));
  if (PaintManager* pm = GetManager())
    pm->SendNotify(this, kNotifyTabSelect, static_cast<WParam>(index), old);
  return true;
}

// A control that is not a page yields index -1, which the other overload refuses.
bool TabLayout::SelectItem(Control* item) { return SelectItem(GetItemIndex(item)); }

void TabLayout::ShowOnly(int index) {
  for (int i = 0; i < GetCount(); ++i) GetItemAt(i)->SetVisible(i == index);
}

void TabLayout::SetAttribute(std::u16string_view name, std::u16string_view value) {
  if (EqualsNoCase(name, u"selectedid")) {
    // Remembered because the attribute may arrive before any page exists; OnAttached and
    // LayoutChildren pick it up later. It is clamped to the pages there are, so 5 with three pages
    // selects page 2. No notification is sent on this path.
    initialSel_ = detail::ParseInt(value);
    if (GetCount() > 0) {
      curSel_ = std::clamp(initialSel_, 0, GetCount() - 1);
      ShowOnly(curSel_);
    }
  } else {
    Container::SetAttribute(name, value);
  }
}

void TabLayout::OnAttached() {
  // The items are known once the layout is built: show the selected one only.
  if (GetCount() > 0 && (curSel_ < 0 || curSel_ >= GetCount())) {
    curSel_ = std::clamp(initialSel_, 0, GetCount() - 1);
  }
  if (curSel_ >= 0) ShowOnly(curSel_);
}

void TabLayout::LayoutChildren(Rect area) {
  // Covers pages added after attaching: the first layout makes the selection, so that just one
  // page is visible when the base class places them.
  if (curSel_ < 0 && GetCount() > 0) {
    curSel_ = std::clamp(initialSel_, 0, GetCount() - 1);
    ShowOnly(curSel_);
  }
  Container::LayoutChildren(area);
}

}  // namespace kit
