#pragma once
// List elements and the list with header and rows (the drop-down combo is in combo.h).
#include <cstdint>
#include <memory>

#include "kit/containers.h"
#include "kit/controls.h"

namespace kit {

// A text row: a combo entry or a simple list row (text, height, tag).
class ListLabelElement : public Label {
 public:
  ListLabelElement();
  std::u16string_view GetClass() const override { return u"ListLabelElement"; }
  bool IsSelected() const { return selected_; }
  void SetSelected(bool selected);
  bool IsInteractive() const override { return true; }
  AccessRole GetAccessRole() const override { return AccessRole::ListItem; }
  AccessStates GetAccessStates() const override;
  // A combo's entry: picked as a click in the drop-down list picks it.
  bool DoDefaultAction() override;
  void Paint(detail::Painter& painter) override;
  void OnMouse(const detail::MouseInput& input) override;

 private:
  bool selected_ = false;
};

// A row holding any controls, laid out left to right.
class ListContainerElement : public HorizontalLayout {
 public:
  std::u16string_view GetClass() const override { return u"ListContainerElement"; }
  bool IsInteractive() const override { return true; }
  AccessRole GetAccessRole() const override { return AccessRole::ListItem; }
  void Paint(detail::Painter& painter) override;
  void OnMouse(const detail::MouseInput& input) override;
};

class ListHeaderItem : public Label {
 public:
  std::u16string_view GetClass() const override { return u"ListHeaderItem"; }
};

class ListHeader : public HorizontalLayout {
 public:
  std::u16string_view GetClass() const override { return u"ListHeader"; }
};

// List with an optional header and rows stacked vertically; rows scroll when they do not fit.
class List : public VerticalLayout {
 public:
  List();
  std::u16string_view GetClass() const override { return u"List"; }
  AccessRole GetAccessRole() const override { return AccessRole::List; }
  // Appends a row. The header is not a row: GetCount/GetItemAt count rows only.
  bool Add(std::unique_ptr<Control> row);
  Control* GetItemAt(int index) const;
  int GetCount() const;
  void RemoveAll();
  ListHeader* GetHeader() const { return header_; }
  int GetScrollPos() const { return scroll_; }
  void SetScrollPos(int pos);
  void SetAttribute(std::u16string_view name, std::u16string_view value) override;
  void OnMouse(const detail::MouseInput& input) override;
  bool IsInteractive() const override { return true; }
  // The arrows, Page Up/Down, Home and End scroll the rows.
  bool IsFocusable() const override { return IsTabStop(); }
  bool OnKey(const detail::KeyEvent& key) override;
  void PaintOverChildren(detail::Painter& painter) override;
  Rect ChildClip(const Control& child) const override;

  // Builder hook: a ListHeader child of the layout becomes the header.
  bool AddHeader(std::unique_ptr<ListHeader> header);
  ~List() override;

 protected:
  void LayoutChildren(Rect area) override;

 private:
  struct ScrollBar;
  Rect ThumbRect() const;
  int ScrollForThumbTop(int thumbTop) const;
  std::unique_ptr<ScrollBar> bar_;
  ListHeader* header_ = nullptr;
  int bodyTop_ = 0;  // where the rows' part begins (below the header)
  int scroll_ = 0;
  int contentHeight_ = 0;
  int viewHeight_ = 0;
  bool headerHidden_ = false;
  int itemFont_ = -1;
  std::uint32_t itemTextColor_ = 0;
  std::uint32_t itemLineColor_ = 0;
};

}  // namespace kit
