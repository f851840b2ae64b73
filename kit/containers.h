#pragma once
// Controls that hold other controls: the stacking container, the vertical and horizontal
// layouts and the tab layout.
#include <memory>
#include <vector>

#include "kit/control.h"

namespace kit {

class Container : public Control {
 public:
  Container();
  ~Container() override;
  std::u16string_view GetClass() const override { return u"Container"; }

  // Takes ownership; the control joins this container's window. False for a null control.
  bool Add(std::unique_ptr<Control> control);
  bool AddAt(std::unique_ptr<Control> control, int index);
  // Removes and frees the control; false when it is not a child.
  bool Remove(Control* control);
  void RemoveAll();
  int GetCount() const { return static_cast<int>(children_.size()); }
  Control* GetItemAt(int index) const;
  int GetItemIndex(const Control* control) const;

  Rect GetInset() const { return inset_; }
  int GetChildPadding() const { return childPadding_; }

  void SetAttribute(std::u16string_view name, std::u16string_view value) override;
  void Attach(PaintManager* manager, Container* parent) override;
  void SetPos(Rect rect) override;
  void SetEnabled(bool enabled) override;
  // Where `child` may draw and take the mouse (the container's own rectangle unless it keeps
  // parts of itself apart, as a list keeps its rows below its header).
  virtual Rect ChildClip(const Control& child) const { return GetPos(); }

 protected:
  // The area children are laid out in (position minus inset).
  Rect ContentRect() const;
  // Places one child inside `area` honouring float/pos and the child's padding and fixed size.
  void PlaceStacked(Control& child, Rect area);
  virtual void LayoutChildren(Rect area);
  std::vector<std::unique_ptr<Control>> children_;
  Rect inset_;
  int childPadding_ = 0;
  int childAlign_ = 0;   // 0 left, 1 center, 2 right
  int childVAlign_ = 0;  // 0 top, 1 vcenter, 2 bottom
};

class VerticalLayout : public Container {
 public:
  std::u16string_view GetClass() const override { return u"VerticalLayout"; }
  Size EstimateSize(Size available) override;

 protected:
  void LayoutChildren(Rect area) override;
};

class HorizontalLayout : public Container {
 public:
  std::u16string_view GetClass() const override { return u"HorizontalLayout"; }
  Size EstimateSize(Size available) override;

 protected:
  void LayoutChildren(Rect area) override;
};

// Shows one of its children. Selecting another item notifies "tabselect" (wParam new index,
// lParam old index).
class TabLayout : public Container {
 public:
  std::u16string_view GetClass() const override { return u"TabLayout"; }
  // False for an index out of range. Selecting the current item again changes nothing.
  bool SelectItem(int index);
  bool SelectItem(Control* item);
  int GetCurSel() const { return curSel_; }
  void SetAttribute(std::u16string_view name, std::u16string_view value) override;

 protected:
  void OnAttached() override;
  void LayoutChildren(Rect area) override;

 private:
  void ShowOnly(int index);
  int curSel_ = -1;
  int initialSel_ = 0;
};

}  // namespace kit
