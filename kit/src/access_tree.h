#pragma once
// The accessibility tree of a window, as the backends publish it: the controls that have a role
// (kit/accessible.h) and are shown. Layouts and spacers carry no meaning for a listener, so they
// are left out and the controls inside them take their place under the nearest control that is
// in the tree (or under the window). Every function here is portable and reads the controls as
// they are now, so a backend asks again whenever it is asked; UI thread only.
#include <functional>
#include <string>
#include <vector>

#include "backend.h"
#include "kit/accessible.h"
#include "kit/types.h"

namespace kit {
class Control;
}

namespace kit::detail {

// Shown, with a role: part of the tree.
bool IsInAccessTree(const Control& control);
// The controls of the tree directly beneath `control` (or beneath the window when `control` is
// the root of its tree and not in the tree itself), in the order they are drawn and read.
std::vector<Control*> AccessChildren(const Control& control);
// The window's top level: `root` itself when it is in the tree, else its AccessChildren.
std::vector<Control*> AccessTopLevel(Control* root);
// The nearest control above `control` that is in the tree; null: the window.
Control* AccessParent(const Control& control);
// The deepest control of the tree at `pos` (window coordinates) beneath `root`; null for none.
Control* AccessHitTest(Control* root, Point pos);
// The control with the keyboard focus of `root`'s window; null for none.
Control* AccessFocus(const Control* root);
// Where `control` lies, cut to what its parents show (a list's rows scroll out of sight); window
// coordinates, empty when nothing of it shows.
Rect AccessBounds(const Control& control);

// The caption a window shows: the name of the first label of the tree (beneath `root`) that
// `inCaption` places in the window's caption band; empty for none.
std::u16string CaptionText(Control* root, const std::function<bool(const Rect&)>& inCaption);

// The tree of a window's controls for its backend, below the root `root` gives.
class ControlAccessTree : public AccessibleTree {
 public:
  ControlAccessTree(std::function<Control*()> root, std::function<std::u16string()> name)
      : root_(std::move(root)), name_(std::move(name)) {}
  std::u16string WindowName() override { return name_ ? name_() : std::u16string(); }
  std::vector<Control*> Children(const Control* parent) override;
  Control* Parent(const Control& control) override;
  Control* HitTest(Point client) override;
  Control* Focus() override;
  AccessInfo Info(const Control& control) override;
  bool DoDefaultAction(Control& control) override;

 private:
  std::function<Control*()> root_;
  std::function<std::u16string()> name_;
};

// One line per control of the tree, indented by depth: `role "name" = value [states]`, for tests
// and for a look at a window's tree while debugging.
std::u16string DescribeAccessTree(Control* root);
// The states that are on, as words ("focused disabled collapsed").
std::u16string DescribeAccessStates(const AccessStates& states);
std::u16string_view AccessRoleName(AccessRole role);

}  // namespace kit::detail
