#pragma once
// List elements and the list with header and rows (the drop-down combo is in combo.h).
#include <cstdint>
#include <functional>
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
  AccessRole KindAccessRole() const override { return AccessRole::ListItem; }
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
  AccessRole KindAccessRole() const override { return AccessRole::ListItem; }
  void Paint(detail::Painter& painter) override;
  void OnMouse(const detail::MouseInput& input) override;
};

class ListHeaderItem : public Label {
 public:
  std::u16string_view GetClass() const override { return u"ListHeaderItem"; }
  AccessRole KindAccessRole() const override { return AccessRole::ColumnHeader; }
};

class ListHeader : public HorizontalLayout {
 public:
  std::u16string_view GetClass() const override { return u"ListHeader"; }
};

// List with an optional header and rows stacked vertically; rows scroll when they do not fit.
//
// Rows come one of two ways. Added rows (Add) are controls the list owns, one per row: for the
// few rows of a short list. A row model (SetRowModel) is for lists of any length: the list holds
// only the row controls its view shows and hands them from row to row as it scrolls, so building,
// laying out and painting cost the same for a hundred thousand rows as for ten.
class List : public VerticalLayout {
 public:
  // Rows of one height, `count` of them, shown by recycled row controls: `makeRow` builds a row
  // control (a handful over the list's life, the first one when the model is set: its fixed
  // height is every row's), and `bindRow` fills one with the model's row `index` whenever it
  // comes to show that row.
  struct RowModel {
    int count = 0;
    std::function<std::unique_ptr<Control>()> makeRow;
    std::function<void(Control& row, int index)> bindRow;
  };

  List();
  std::u16string_view GetClass() const override { return u"List"; }
  AccessRole KindAccessRole() const override { return AccessRole::List; }
  // Appends a row. The header is not a row: GetCount/GetItemAt count rows only. False while a
  // row model gives the rows.
  bool Add(std::unique_ptr<Control> row);
  // With a row model: the row control showing row `index`, or null while that row is not shown.
  Control* GetItemAt(int index) const;
  int GetCount() const;
  // Drops the rows, added or from a model; the header stays.
  void RemoveAll();

  // Replaces the rows with `model`'s, scrolled to the top. False when it makes no row control.
  bool SetRowModel(RowModel model);
  // Row `index` of the model changed: when it is shown, it is bound again (otherwise it is bound
  // when it comes into view).
  void RefreshRow(int index);
  // Scrolls as little as it takes to show row `index` of the model whole. Before the list has
  // been laid out (a tree without a window) the row is bound all the same, to be looked at.
  void ShowRow(int index);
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

  // The row controls set aside (see SetRowModel) go with the list into a window too.
  void Attach(PaintManager* manager, Container* parent) override;
  // Builder hook: a ListHeader child of the layout becomes the header.
  bool AddHeader(std::unique_ptr<ListHeader> header);
  ~List() override;

 protected:
  void LayoutChildren(Rect area) override;

 private:
  struct ScrollBar;
  struct ModelRows;
  Rect ThumbRect() const;
  int ScrollForThumbTop(int thumbTop) const;
  int RowHeightOf(const Control& row) const;
  // With a row model: lays the shown rows out from `top` (the rows' part) and binds them.
  void LayoutModelRows(Rect area, int top, int rowRight);
  // With a row model: the controls of the shown rows (`used`, by pool slot) become the list's
  // children in the order of their rows, the others are set aside.
  void ArrangeModelRows(const std::vector<bool>& used);
  std::unique_ptr<ScrollBar> bar_;
  std::unique_ptr<ModelRows> model_;  // null: the rows are the added ones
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
