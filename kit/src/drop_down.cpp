#include "drop_down.h"

#include <algorithm>

#include "backend.h"
#include "contrast.h"
#include "geometry.h"
#include "input_router.h"
#include "kit/combo.h"
#include "kit/lists.h"
#include "painter.h"
#include "popup_rules.h"
#include "values.h"
#include "window_host.h"
#include "work_area.h"

namespace kit::detail {
namespace {
constexpr int kDefaultRowHeight = 30;
constexpr std::uint32_t kBorder = 0xFFC8C8C8u;
constexpr std::uint32_t kBackground = 0xFFFFFFFFu;
}  // namespace

// The list: the keys go to the drop-down whichever of its rows (or the list itself) has the
// focus.
class DropDown::RowList : public List {
 public:
  explicit RowList(DropDown& owner) : owner_(owner) {}
  bool IsFocusable() const override { return true; }
  bool OnKey(const KeyEvent& key) override { return owner_.OnKey(key); }

 private:
  DropDown& owner_;
};

// One row: an entry of the combo, bound to whichever entry the list shows it for.
class DropDown::Row : public ListLabelElement {
 public:
  explicit Row(DropDown& owner) : owner_(owner) {}

  void Bind(int index) {
    index_ = index;
    const Control* entry = owner_.combo_.GetItemAt(index);
    SetText(entry ? entry->GetText() : std::u16string());
    Invalidate();
  }
  int Index() const { return index_; }

  bool IsFocusable() const override { return true; }
  bool OnKey(const KeyEvent& key) override { return owner_.OnKey(key); }
  // To a listener the current row is the selected item of the list (as in any list box); the
  // combo's own choice is the combo's value.
  AccessStates GetAccessStates() const override {
    AccessStates states = Label::GetAccessStates();
    states.selected = index_ == owner_.hot_;
    return states;
  }
  bool DoDefaultAction() override {
    if (!owner_.IsOpen()) return false;
    owner_.Pick(index_);
    return true;
  }
  void OnMouse(const MouseInput& input) override {
    switch (input.action) {
      case MouseAction::Enter:
      case MouseAction::Move:
        owner_.SetHotRow(index_);
        break;
      case MouseAction::Release:
        if (input.inside) owner_.Pick(index_);
        break;
      case MouseAction::Wheel:
        if (GetParent()) GetParent()->OnMouse(input);
        break;
      default:
        break;  // leaving: the row stays current, as the keys would leave it
    }
  }
  void Paint(Painter& painter) override {
    const DropDownStyle& style = owner_.style_;
    const Control* entry = owner_.combo_.GetItemAt(index_);
    std::uint32_t text = entry && entry->GetTextColor() ? entry->GetTextColor() : style.textColor;
    const Rect r = painter.Bounds();
    if (index_ == owner_.hot_) {
      const RowColors colors =
          CurrentRowColors(style.hotColor, style.selectedColor, kBackground, text);
      painter.Raw().FillRect(r, colors.fill);
      text = colors.text;
    } else if (index_ == owner_.combo_.GetCurSel()) {
      painter.Raw().FillRect(r, style.selectedColor);
    }
    // Entries are drawn in the fonts of the combo's window (its layout declares them).
    Painter fonts(painter.Raw(), owner_.combo_.GetManager(), r);
    const Rect& pad = style.textPadding;
    fonts.Text(GetText(), Inflate(r, -pad.left, -pad.top, -pad.right, -pad.bottom),
               entry && entry->GetFontId() >= 0 ? entry->GetFontId() : style.font, text, kAlignLeft,
               false, false, true);
  }

 private:
  DropDown& owner_;
  int index_ = -1;
};

DropDown::DropDown(Combo& combo) : combo_(combo) {
  fatalWithoutLayout_ = false;
  popup_ = true;
}

DropDown::~DropDown() = default;

std::unique_ptr<Control> DropDown::BuildRoot(DialogBuilder::WindowAttributes& attributes) {
  attributes = DialogBuilder::WindowAttributes{};
  attributes.size = Size{1, 1};  // sized when it opens
  attributes.bkColor = kBackground;
  auto list = std::make_unique<RowList>(*this);
  list->SetAttribute(u"bordercolor", u"#FFC8C8C8");
  list->SetAttribute(u"bordersize", u"1");
  list->SetAttribute(u"inset", u"1,1,1,1");
  // Tab stays on the list; the rows take the focus as they become current.
  list->SetAttribute(u"tabstop", u"false");
  list_ = list.get();
  return list;
}

bool DropDown::Open(WindowImplBase& owner, const DropDownStyle& style, int width, int maxHeight) {
  if (!IsWindow() && !Create(&owner, u"")) return false;
  style_ = style;
  const int count = combo_.GetCount();
  int rowHeight = kDefaultRowHeight;
  if (Control* first = combo_.GetItemAt(0); first && first->GetFixedHeight() > 0)
    rowHeight = first->GetFixedHeight();
  // The list is named as the combo is, so a listener knows which choice it offers.
  SetAccessName(combo_.GetAccessName());
  list_->SetAccName(combo_.GetAccessName());
  List::RowModel model;
  model.count = count;
  model.makeRow = [this, rowHeight] {
    auto row = std::make_unique<Row>(*this);
    row->SetFixedHeight(rowHeight);
    return row;
  };
  model.bindRow = [](Control& row, int index) { static_cast<Row&>(row).Bind(index); };
  hot_ = combo_.GetCurSel() >= 0 ? combo_.GetCurSel() : 0;
  list_->SetRowModel(std::move(model));

  const int total = count * rowHeight + 2;
  const int height = maxHeight > 0 ? std::min(total, maxHeight) : total;
  // The combo's rectangle on the screen, and the room around it on the combo's screen. The list
  // is shown at its owner's scale (window_host.h): its sizes are the owner's layout's, on the
  // screen they are that much smaller.
  WindowHost& ownerHost = *owner.Host();
  const Rect at = combo_.GetPos();
  const Point topLeft = ownerHost.ClientToScreen(Point{at.left, at.top});
  const Point bottomRight = ownerHost.ClientToScreen(Point{at.right, at.bottom});
  const Rect anchor{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
  const double scale = Host()->Scale();
  const Size onScreen{static_cast<int>(width * scale), static_cast<int>(height * scale)};
  Rect work = WorkAreaAt(Point{anchor.left, anchor.bottom});
  if (work.IsEmpty())
    work = Rect{anchor.left, anchor.bottom, anchor.left + onScreen.cx, anchor.bottom + onScreen.cy};
  const Rect placed = PlacePopup(anchor, onScreen, work);
  Host()->ResizeClient(Size{std::max(1, static_cast<int>(placed.Width() / scale)),
                            std::max(1, static_cast<int>(placed.Height() / scale))});
  GetPaintManager().SetClientRect(Host()->ClientRect());
  Host()->Native().MoveTo(Point{placed.left, placed.top});
  // The selected entry is in view and current when the list opens.
  list_->SetScrollPos(0);
  list_->ShowRow(hot_);
  FocusHotRow();
  ShowWindow(true);
  combo_.Announce(AccessChange::Expanded);
  return true;
}

void DropDown::Hide() {
  if (!Close()) return;
  TellComboFocus(combo_);
}

bool DropDown::Close() {
  if (!IsWindowVisible()) return false;
  ShowWindow(false);
  GetPaintManager().Input().SetFocus(nullptr);
  combo_.Invalidate();
  combo_.Announce(AccessChange::Expanded);
  return true;
}

void DropDown::TellComboFocus(Combo& combo) {
  // Back at the combo: the reader says it (and the entry it now holds) again.
  if (PaintManager* manager = combo.GetManager())
    if (manager->Input().Focused() == &combo) manager->Input().AnnounceFocus();
}

void DropDown::SetHotRow(int row) {
  if (row < 0 || row >= combo_.GetCount()) return;
  if (row == hot_) {
    FocusHotRow();
    return;
  }
  const int old = hot_;
  hot_ = row;
  list_->ShowRow(row);
  if (Control* before = list_->GetItemAt(old)) {
    before->Invalidate();
    before->Announce(AccessChange::Selected);
  }
  if (Control* now = list_->GetItemAt(row)) {
    now->Invalidate();
    now->Announce(AccessChange::Selected);
  }
  FocusHotRow();
}

void DropDown::FocusHotRow() {
  Control* row = list_->GetItemAt(hot_);
  GetPaintManager().Input().SetFocus(row ? row : list_);
}

int DropDown::VisibleRows() const {
  Control* first = list_->GetItemAt(std::max(0, hot_));
  const int rowHeight =
      first && first->GetPos().Height() > 0 ? first->GetPos().Height() : kDefaultRowHeight;
  return std::max(1, (list_->GetPos().Height() - 2) / rowHeight);
}

bool DropDown::OnKey(const KeyEvent& key) {
  const int last = combo_.GetCount() - 1;
  if (last < 0) return false;
  const int from = hot_ >= 0 ? hot_ : combo_.GetCurSel();
  switch (key.key) {
    case Key::Up:
      if (key.alt) {
        Hide();
        return true;
      }
      SetHotRow(std::clamp(from - 1, 0, last));
      return true;
    case Key::Down:
      SetHotRow(std::clamp(from + 1, 0, last));
      return true;
    case Key::PageUp:
      SetHotRow(std::clamp(from - VisibleRows(), 0, last));
      return true;
    case Key::PageDown:
      SetHotRow(std::clamp(from + VisibleRows(), 0, last));
      return true;
    case Key::Home:
      SetHotRow(0);
      return true;
    case Key::End:
      SetHotRow(last);
      return true;
    case Key::Enter:
    case Key::Space:
      Pick(hot_);
      return true;
    case Key::F4:
      Hide();
      return true;
    default:
      return false;  // Escape and the rest: the popup rules
  }
}

void DropDown::Pick(int row) {
  Combo& combo = combo_;
  Close();
  if (row >= 0) combo.SelectItem(row, true);
  TellComboFocus(combo);
}

LResult DropDown::OnSysCommand(WParam wParam, LParam, bool& handled) {
  // Closing (a click elsewhere, Escape, Alt+F4) hides the list; it is made once per combo.
  handled = (wParam & 0xFFF0) == kScClose;
  if (handled) Hide();
  return 0;
}

}  // namespace kit::detail
