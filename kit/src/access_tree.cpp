/*
 * Derives the accessibility tree from the control tree on each call and stores nothing, so an
 * answer always reflects the controls as they are at that moment. CollectChildren does the
 * flattening, and child lists, hit testing, the caption search and the text dump all go through it
 * by way of AccessChildren. Parent lookup and bounds walk the other way, up the GetParent chain.
 * ControlAccessTree wraps these functions for a backend and fetches the root anew whenever it
 * needs it.
 */
#include "access_tree.h"

#include "geometry.h"
#include "input_router.h"
#include "kit/combo.h"
#include "kit/containers.h"
#include "kit/control.h"
#include "kit/paint_manager.h"

namespace kit::detail {

bool IsInAccessTree(const Control& control) {
  return control.GetAccessRole() != AccessRole::None && control.IsVisibleOnScreen();
}

namespace {

// Appends to `out` in child order, descending through children without a role until it meets one
// that has a role. What lies beneath that one is left to a later call on it.
void CollectChildren(const Control& control, std::vector<Control*>& out) {
  const auto* container = dynamic_cast<const Container*>(&control);
  // A combo's entries are not shown in place: its drop-down's own list shows them, in a window
  // of its own, where a listener reads them with their real bounds.
  if (!container || dynamic_cast<const Combo*>(&control)) return;
  // The qualified calls bypass any override in a derived class, so the walk covers the container's
  // own children.
  for (int i = 0; i < container->Container::GetCount(); ++i) {
    Control* child = container->Container::GetItemAt(i);
    // Skips the whole subtree, so nothing inside a hidden layout is lifted into its place.
    if (!child->IsVisible()) continue;
    if (child->GetAccessRole() != AccessRole::None)
      out.push_back(child);
    else
      CollectChildren(*child, out);  // a layout: its controls stand in its place
  }
}

}  // namespace

std::vector<Control*> AccessChildren(const Control& control) {
  std::vector<Control*> children;
  // Ancestors are checked once here; further down, each child's own IsVisible is enough.
  if (control.IsVisibleOnScreen()) CollectChildren(control, children);
  return children;
}

std::vector<Control*> AccessTopLevel(Control* root) {
  if (!root) return {};
  if (IsInAccessTree(*root)) return {root};
  return AccessChildren(*root);
}

Control* AccessParent(const Control& control) {
  for (Control* c = control.GetParent(); c; c = c->GetParent())
    if (c->GetAccessRole() != AccessRole::None) return c;
  return nullptr;
}

// Cuts the rectangle by every ancestor, those without a role included, and stops early once
// nothing is left. With no other cut, a row from y 90 to 120 in a list ending at y 100 comes out
// as 90 to 100.
Rect AccessBounds(const Control& control) {
  Rect bounds = control.GetPos();
  const Control* inner = &control;
  for (const Container* c = control.GetParent(); c && !bounds.IsEmpty(); c = c->GetParent()) {
    // ChildClip is asked about the direct child on the path, so `inner` has to move up together
    // with `c`.
    bounds = Intersect(bounds, Intersect(c->GetPos(), c->ChildClip(*inner)));
    inner = c;
  }
  return bounds;
}

namespace {

Control* HitIn(const Control& parent, Point pos) {
  const std::vector<Control*> children = AccessChildren(parent);
  // Later controls lie on top.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    // Skipping the subtree loses nothing, because the bounds of descendants are already cut to
    // this control.
    if (!Contains(AccessBounds(**it), pos)) continue;
    Control* deeper = HitIn(**it, pos);
    return deeper ? deeper : *it;
  }
  return nullptr;
}

}  // namespace

Control* AccessHitTest(Control* root, Point pos) {
  if (!root) return nullptr;
  // A root outside the tree is not tested against `pos`, and is never returned itself.
  if (IsInAccessTree(*root) && !Contains(AccessBounds(*root), pos)) return nullptr;
  Control* hit = HitIn(*root, pos);
  if (hit) return hit;
  return IsInAccessTree(*root) ? root : nullptr;
}

Control* AccessFocus(const Control* root) {
  PaintManager* manager = root ? root->GetManager() : nullptr;
  Control* focus = manager ? manager->Input().Focused() : nullptr;
  // The focus may sit on a control that is hidden or has no role; that is reported as no focus.
  return focus && IsInAccessTree(*focus) ? focus : nullptr;
}

std::vector<Control*> ControlAccessTree::Children(const Control* parent) {
  return parent ? AccessChildren(*parent) : AccessTopLevel(root_());
}

Control* ControlAccessTree::Parent(const Control& control) { return AccessParent(control); }

Control* ControlAccessTree::HitTest(Point client) { return AccessHitTest(root_(), client); }

Control* ControlAccessTree::Focus() { return AccessFocus(root_()); }

AccessInfo ControlAccessTree::Info(const Control& control) {
  AccessInfo info;
  info.role = control.GetAccessRole();
  info.name = control.GetAccessName();
  info.value = control.GetAccessValue();
  info.description = control.GetToolTip();
  info.states = control.GetAccessStates();
  info.bounds = AccessBounds(control);
  info.range = control.GetAccessRange();
  return info;
}

bool ControlAccessTree::DoDefaultAction(Control& control) { return control.DoDefaultAction(); }

std::u16string_view AccessRoleName(AccessRole role) {
  switch (role) {
    case AccessRole::None:
      return u"none";
    case AccessRole::Window:
      return u"window";
    case AccessRole::Dialog:
      return u"dialog";
    case AccessRole::Button:
      return u"button";
    case AccessRole::Label:
      return u"label";
    case AccessRole::ComboBox:
      return u"combo box";
    case AccessRole::List:
      return u"list";
    case AccessRole::ListItem:
      return u"list item";
    case AccessRole::ProgressBar:
      return u"progress bar";
    case AccessRole::TextField:
      return u"text field";
    case AccessRole::Picture:
      return u"picture";
    case AccessRole::Menu:
      return u"menu";
    case AccessRole::MenuItem:
      return u"menu item";
    case AccessRole::ColumnHeader:
      return u"column header";
    case AccessRole::BusyIndicator:
      return u"busy indicator";
  }
  // Reached only by a value that matches no enumerator.
  return u"?";
}

std::u16string DescribeAccessStates(const AccessStates& s) {
  std::u16string out;
  auto add = [&](bool on, std::u16string_view word) {
    if (!on) return;
    if (!out.empty()) out += u' ';
    out += word;
  };
  add(s.focused, u"focused");
  add(s.focusable, u"focusable");
  add(s.disabled, u"disabled");
  add(s.invisible, u"invisible");
  add(s.selected, u"selected");
  // A closed expandable control reads "collapsed"; one that cannot expand gets neither word.
  add(s.expandable && !s.expanded, u"collapsed");
  add(s.expanded, u"expanded");
  add(s.readOnly, u"read-only");
  add(s.busy, u"busy");
  return out;
}

namespace {

// Searches beneath `control` only, depth first, testing each child before its descendants. The
// position tested is the full GetPos, not the clipped bounds.
Control* FirstCaptionLabel(Control& control, const std::function<bool(const Rect&)>& inCaption) {
  for (Control* c : AccessChildren(control)) {
    if (c->GetAccessRole() == AccessRole::Label && !c->GetAccessName().empty() &&
        inCaption(c->GetPos()))
      return c;
    if (Control* deeper = FirstCaptionLabel(*c, inCaption)) return deeper;
  }
  return nullptr;
}

}  // namespace

std::u16string CaptionText(Control* root, const std::function<bool(const Rect&)>& inCaption) {
  for (Control* top : AccessTopLevel(root)) {
    // The top-level control is tested here because FirstCaptionLabel leaves out the control it is
    // given.
    if (top->GetAccessRole() == AccessRole::Label && !top->GetAccessName().empty() &&
        inCaption(top->GetPos()))
      return top->GetAccessName();
    if (Control* label = FirstCaptionLabel(*top, inCaption)) return label->GetAccessName();
  }
  return {};
}

namespace {

// Writes the control's line, then its children one level deeper. At depth 1, a focused button
// named OK without a value gives two spaces and then: button "OK" [focused].
void Describe(const Control& control, int depth, std::u16string& out) {
  out.append(static_cast<std::size_t>(depth) * 2, u' ');
  out += AccessRoleName(control.GetAccessRole());
  out += u" \"" + control.GetAccessName() + u"\"";
  const std::u16string value = control.GetAccessValue();
  if (!value.empty()) out += u" = " + value;
  const std::u16string states = DescribeAccessStates(control.GetAccessStates());
  if (!states.empty()) out += u" [" + states + u"]";
  out += u'\n';
  for (Control* child : AccessChildren(control)) Describe(*child, depth + 1, out);
}

}  // namespace

std::u16string DescribeAccessTree(Control* root) {
  std::u16string out;
  for (Control* c : AccessTopLevel(root)) Describe(*c, 0, out);
  return out;
}

}  // namespace kit::detail
