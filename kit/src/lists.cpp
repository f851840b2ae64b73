#include <algorithm>
#include <climits>
#include <vector>

#include "backend.h"
#include "kit/combo.h"
#include "kit/lists.h"
#include "kit/paint_manager.h"
#include "painter.h"
#include "values.h"

namespace kit {

using detail::EqualsNoCase;

namespace {
constexpr int kDefaultRowHeight = 30;
constexpr int kDefaultHeaderHeight = 28;
}  // namespace

// ---- ListLabelElement ----

ListLabelElement::ListLabelElement() { SetFixedHeight(kDefaultRowHeight); }

void ListLabelElement::SetSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  Invalidate();
  Announce(AccessChange::Selected);
}

AccessStates ListLabelElement::GetAccessStates() const {
  AccessStates states = Label::GetAccessStates();
  states.selected = selected_;
  return states;
}

bool ListLabelElement::DoDefaultAction() {
  auto* combo = dynamic_cast<Combo*>(GetParent());
  if (!combo || !combo->IsEnabled()) return false;
  return combo->SelectItem(combo->GetItemIndex(this), true);
}

void ListLabelElement::Paint(detail::Painter& painter) {
  Control::Paint(painter);
  if (selected_)
    painter.Fill(0xFFE3EEFBu);
  else if (IsHot())
    painter.Fill(0xFFF2F6FCu);
  PaintText(painter, GetTextColor(), IsShowHtml());
}

void ListLabelElement::OnMouse(const detail::MouseInput& input) {
  if (input.action == detail::MouseAction::Enter)
    SetHot(true);
  else if (input.action == detail::MouseAction::Leave)
    SetHot(false);
  else if (input.action == detail::MouseAction::Wheel && GetParent())
    GetParent()->OnMouse(input);  // the list scrolls
}

// ---- ListContainerElement ----

void ListContainerElement::Paint(detail::Painter& painter) {
  Control::Paint(painter);
  if (IsHot()) painter.Fill(0x10000000u);
  // A thin line under each row.
  const Rect r = painter.Bounds();
  painter.Raw().FillRect(Rect{r.left, r.bottom - 1, r.right, r.bottom}, 0x14000000u);
}

void ListContainerElement::OnMouse(const detail::MouseInput& input) {
  if (input.action == detail::MouseAction::Enter)
    SetHot(true);
  else if (input.action == detail::MouseAction::Leave)
    SetHot(false);
  else if (input.action == detail::MouseAction::Wheel && GetParent())
    GetParent()->OnMouse(input);
}

// ---- List ----

namespace {
constexpr int kScrollBarWidth = 8;
constexpr int kThumbMinHeight = 24;
constexpr std::uint32_t kThumbColor = 0xFFC8CCD2u;
}  // namespace

// The vertical scroll bar of a list, drawn by the list while the rows do not fit.
struct List::ScrollBar {
  bool shown = false;
  Rect track;         // window coordinates
  int dragFrom = -1;  // while the thumb is dragged: the pointer's offset into the thumb
};

// The rows of a row model: the row controls and which model row each one shows. Row `index` is
// shown by control `index % pool.size()`, so scrolling by a row binds one control, not all of
// them. The controls showing a row are the list's children after its header, in the order of
// their rows; the others are set aside, where neither painting, hit-testing, the Tab order nor
// the accessibility tree finds them.
struct List::ModelRows {
  RowModel model;
  int rowHeight = kDefaultRowHeight;
  std::vector<Control*> pool;
  std::vector<int> bound;                       // per control: the model row it shows, -1 none
  std::vector<std::unique_ptr<Control>> spare;  // the controls no shown row needs now
  int first = 0;                                // the rows shown now: [first, first + shown)
  int shown = 0;
};

List::List() : bar_(std::make_unique<ScrollBar>()) {}

List::~List() {
  bar_.reset();
  model_.reset();
  children_.clear();
}

bool List::AddHeader(std::unique_ptr<ListHeader> header) {
  if (!header || header_) return false;
  header_ = header.get();
  return Container::AddAt(std::move(header), 0);
}

bool List::Add(std::unique_ptr<Control> row) {
  if (!row) return false;
  if (auto* header = dynamic_cast<ListHeader*>(row.get()); header && !header_) {
    row.release();
    return AddHeader(std::unique_ptr<ListHeader>(header));
  }
  if (model_) return false;
  return Container::Add(std::move(row));
}

Control* List::GetItemAt(int index) const {
  if (model_) {
    const ModelRows& rows = *model_;
    if (index < rows.first || index >= rows.first + rows.shown) return nullptr;
    return rows.pool[static_cast<std::size_t>(index) % rows.pool.size()];
  }
  return Container::GetItemAt(index < 0 ? index : index + (header_ ? 1 : 0));
}

int List::GetCount() const {
  if (model_) return model_->model.count;
  return Container::GetCount() - (header_ ? 1 : 0);
}

void List::RemoveAll() {
  // Rows only: the header stays.
  model_.reset();
  std::unique_ptr<Control> header;
  if (header_) {
    header = std::move(children_.front());
    children_.erase(children_.begin());
  }
  children_.clear();
  if (header) children_.push_back(std::move(header));
  scroll_ = 0;
  NeedParentUpdate();
}

void List::Attach(PaintManager* manager, Container* parent) {
  VerticalLayout::Attach(manager, parent);
  if (model_) {
    for (auto& row : model_->spare) row->Attach(manager, this);
  }
}

bool List::SetRowModel(RowModel model) {
  RemoveAll();
  if (!model.makeRow || !model.bindRow) return false;
  std::unique_ptr<Control> row = model.makeRow();
  if (!row) return false;
  auto rows = std::make_unique<ModelRows>();
  rows->rowHeight = RowHeightOf(*row);
  rows->model = std::move(model);
  rows->model.count = std::max(0, rows->model.count);
  model_ = std::move(rows);
  Control* raw = row.get();
  model_->spare.push_back(std::move(row));  // among the list's children once it shows a row
  raw->Attach(GetManager(), this);
  model_->pool.push_back(raw);
  model_->bound.push_back(-1);
  LayoutChildren(ContentRect());
  NeedParentUpdate();
  Invalidate();
  return true;
}

void List::RefreshRow(int index) {
  if (!model_) return;
  if (Control* row = GetItemAt(index)) model_->model.bindRow(*row, index);
}

void List::ShowRow(int index) {
  if (!model_ || index < 0 || index >= model_->model.count) return;
  const int height = model_->rowHeight;
  const int top = index * height;
  int pos = scroll_;
  if (viewHeight_ <= 0 || top < pos)
    pos = top;
  else if (top + height > pos + viewHeight_)
    pos = top + height - viewHeight_;
  scroll_ = std::clamp(pos, 0, std::max(0, contentHeight_ - viewHeight_));
  LayoutChildren(ContentRect());
  Invalidate();
}

int List::RowHeightOf(const Control& row) const {
  return row.GetFixedHeight() > 0 ? row.GetFixedHeight() : kDefaultRowHeight;
}

void List::SetScrollPos(int pos) {
  const int limit = std::max(0, contentHeight_ - viewHeight_);
  pos = std::clamp(pos, 0, limit);
  if (pos == scroll_) return;
  scroll_ = pos;
  LayoutChildren(ContentRect());
  Invalidate();
}

Rect List::ThumbRect() const {
  const Rect& track = bar_->track;
  const int range = std::max(1, contentHeight_ - viewHeight_);
  // Proportional to the part shown, as desktop scroll bars are.
  const int length = std::clamp(static_cast<int>(static_cast<long long>(viewHeight_) *
                                                 track.Height() / (range + viewHeight_)),
                                std::min(kThumbMinHeight, track.Height()), track.Height());
  const int top = track.top + static_cast<int>(static_cast<long long>(track.Height() - length) *
                                               scroll_ / range);
  return Rect{track.left, top, track.right, top + length};
}

int List::ScrollForThumbTop(int thumbTop) const {
  const Rect thumb = ThumbRect();
  const int room = std::max(1, bar_->track.Height() - thumb.Height());
  const int range = std::max(0, contentHeight_ - viewHeight_);
  return static_cast<int>((static_cast<long long>(thumbTop - bar_->track.top) * range + room / 2) /
                          room);
}

Rect List::ChildClip(const Control& child) const {
  if (&child == header_) return GetPos();
  // Rows scroll under the header, never over it.
  const Rect content = ContentRect();
  return Rect{content.left, bodyTop_, content.right, content.bottom};
}

void List::PaintOverChildren(detail::Painter& painter) {
  if (!bar_->shown) return;
  painter.Raw().FillRoundRect(ThumbRect(), Size{4, 4}, kThumbColor);
}

void List::SetAttribute(std::u16string_view name, std::u16string_view value) {
  auto is = [&](std::u16string_view n) { return EqualsNoCase(name, n); };
  if (is(u"header"))
    headerHidden_ = EqualsNoCase(value, u"hidden") || EqualsNoCase(value, u"false");
  else if (is(u"itemfont"))
    itemFont_ = detail::ParseInt(value, -1);
  else if (is(u"itemtextcolor"))
    itemTextColor_ = detail::ParseColor(value).value_or(0);
  else if (is(u"itemlinecolor"))
    itemLineColor_ = detail::ParseColor(value).value_or(0);
  else if (is(u"itemhotbkcolor") || is(u"itemselectedbkcolor") || is(u"vscrollbar") ||
           is(u"hscrollbar") || is(u"itemalign") || is(u"itemshowhtml") || is(u"itembkcolor") ||
           is(u"itemtextpadding")) {
  } else
    VerticalLayout::SetAttribute(name, value);
}

bool List::OnKey(const detail::KeyEvent& key) {
  constexpr int kLine = 30;
  switch (key.key) {
    case detail::Key::Up:
      SetScrollPos(scroll_ - kLine);
      return true;
    case detail::Key::Down:
      SetScrollPos(scroll_ + kLine);
      return true;
    case detail::Key::PageUp:
      SetScrollPos(scroll_ - std::max(kLine, viewHeight_));
      return true;
    case detail::Key::PageDown:
      SetScrollPos(scroll_ + std::max(kLine, viewHeight_));
      return true;
    case detail::Key::Home:
      SetScrollPos(0);
      return true;
    case detail::Key::End:
      SetScrollPos(contentHeight_);
      return true;
    default:
      return false;
  }
}

void List::OnMouse(const detail::MouseInput& input) {
  const Point at{GetPos().left + input.pos.x, GetPos().top + input.pos.y};
  switch (input.action) {
    case detail::MouseAction::Wheel:
      SetScrollPos(scroll_ - input.wheelDelta / 120 * 30);
      break;
    case detail::MouseAction::Press:
    case detail::MouseAction::DoubleClick: {
      if (!bar_->shown || !detail::Contains(bar_->track, at)) break;
      const Rect thumb = ThumbRect();
      if (detail::Contains(thumb, at))
        bar_->dragFrom = at.y - thumb.top;
      else
        SetScrollPos(scroll_ + (at.y < thumb.top ? -viewHeight_ : viewHeight_));
      break;
    }
    case detail::MouseAction::Move:
      if (bar_->dragFrom >= 0) SetScrollPos(ScrollForThumbTop(at.y - bar_->dragFrom));
      break;
    case detail::MouseAction::Release:
      bar_->dragFrom = -1;
      break;
    default:
      break;
  }
}

void List::LayoutChildren(Rect area) {
  int top = area.top;
  if (header_) {
    header_->SetVisible(!headerHidden_);
    if (!headerHidden_) {
      const int h =
          header_->GetFixedHeight() > 0 ? header_->GetFixedHeight() : kDefaultHeaderHeight;
      header_->SetPos(Rect{area.left, top, area.right, top + h});
      top += h;
    }
  }
  viewHeight_ = std::max(0, area.bottom - top);
  long long content = 0;
  if (model_) {
    content = static_cast<long long>(model_->model.count) * model_->rowHeight;
  } else {
    for (int i = 0; i < GetCount(); ++i) {
      Control* row = GetItemAt(i);
      if (!row->IsVisible()) continue;
      content += RowHeightOf(*row);
    }
  }
  contentHeight_ = static_cast<int>(std::min<long long>(content, INT_MAX));
  scroll_ = std::clamp(scroll_, 0, std::max(0, contentHeight_ - viewHeight_));
  const bool overflow = contentHeight_ > viewHeight_ && viewHeight_ > 0;
  const int rowRight = overflow ? area.right - kScrollBarWidth : area.right;
  bodyTop_ = top;
  bar_->shown = overflow;
  bar_->track = Rect{rowRight, top, rowRight + kScrollBarWidth, top + viewHeight_};
  if (!overflow) bar_->dragFrom = -1;
  if (model_) {
    LayoutModelRows(area, top, rowRight);
    return;
  }
  int y = top - scroll_;
  for (int i = 0; i < GetCount(); ++i) {
    Control* row = GetItemAt(i);
    if (!row->IsVisible()) continue;
    const int h = RowHeightOf(*row);
    row->SetPos(Rect{area.left, y, rowRight, y + h});
    y += h;
  }
}

void List::LayoutModelRows(Rect area, int top, int rowRight) {
  ModelRows& rows = *model_;
  const int count = rows.model.count;
  const int height = rows.rowHeight;
  rows.first = count > 0 ? std::min(scroll_ / height, count - 1) : 0;
  // The rows the view reaches, a part of one at either end included; without a view yet (a tree
  // that was never laid out) the first one, so that it can be looked at.
  const int reach =
      viewHeight_ > 0 ? (scroll_ - rows.first * height + viewHeight_ + height - 1) / height : 1;
  rows.shown = std::clamp(reach, 0, count - rows.first);
  // As many controls as the most rows any scroll position shows: the rows in view never share
  // one. The view grows with the window only, so controls are made a handful of times at most.
  const std::size_t wanted = static_cast<std::size_t>(
      std::max({1, rows.shown, std::min(count, viewHeight_ / height + 2)}));
  if (rows.pool.size() < wanted) {
    while (rows.pool.size() < wanted) {
      std::unique_ptr<Control> row = rows.model.makeRow();
      if (!row) break;
      Control* raw = row.get();
      rows.spare.push_back(std::move(row));
      raw->Attach(GetManager(), this);
      rows.pool.push_back(raw);
    }
    // Another number of controls moves every row to another control.
    rows.bound.assign(rows.pool.size(), -1);
  }
  const std::size_t pool = rows.pool.size();
  rows.shown = std::min(rows.shown, static_cast<int>(pool));
  // A control whose row left the view shows its next row afresh: the model may have changed
  // meanwhile, and only shown rows are kept up to date.
  for (int& index : rows.bound) {
    if (index < rows.first || index >= rows.first + rows.shown) index = -1;
  }
  std::vector<bool> used(pool, false);
  for (int index = rows.first; index < rows.first + rows.shown; ++index) {
    const std::size_t slot = static_cast<std::size_t>(index) % pool;
    Control& row = *rows.pool[slot];
    if (rows.bound[slot] != index) {
      rows.bound[slot] = index;
      // The control shows another row now: the pointer's hover and a press were the old row's,
      // and must not be seen on this one until the pointer comes to it.
      if (PaintManager* manager = row.GetManager()) manager->ControlHidden(&row);
      rows.model.bindRow(row, index);
    }
    const int y = top - scroll_ + index * height;
    row.SetPos(Rect{area.left, y, rowRight, y + height});
    used[slot] = true;
  }
  ArrangeModelRows(used);
}

void List::ArrangeModelRows(const std::vector<bool>& used) {
  ModelRows& rows = *model_;
  // Every row control, the list's and the spare ones, by address; the pool has a handful.
  std::vector<std::unique_ptr<Control>> loose = std::move(rows.spare);
  rows.spare.clear();
  const auto firstRow = children_.begin() + (header_ ? 1 : 0);
  std::vector<Control*> wereShown;
  for (auto it = firstRow; it != children_.end(); ++it) {
    wereShown.push_back(it->get());
    loose.push_back(std::move(*it));
  }
  children_.erase(firstRow, children_.end());
  auto take = [&loose](Control* control) {
    auto found = std::find_if(loose.begin(), loose.end(),
                              [control](const auto& owned) { return owned.get() == control; });
    std::unique_ptr<Control> owned = std::move(*found);
    loose.erase(found);
    return owned;
  };
  const std::size_t pool = rows.pool.size();
  for (int index = rows.first; index < rows.first + rows.shown; ++index) {
    Control* control = rows.pool[static_cast<std::size_t>(index) % pool];
    children_.push_back(take(control));
    if (std::find(wereShown.begin(), wereShown.end(), control) == wereShown.end()) {
      control->Announce(AccessChange::Shown);
    }
  }
  for (std::size_t slot = 0; slot < pool; ++slot) {
    if (used[slot]) continue;
    Control* control = rows.pool[slot];
    rows.spare.push_back(take(control));
    if (std::find(wereShown.begin(), wereShown.end(), control) != wereShown.end()) {
      // Set aside like a hidden control: the pointer and the focus leave it.
      if (PaintManager* manager = control->GetManager()) manager->ControlHidden(control);
      control->Announce(AccessChange::Hidden);
    }
  }
  // Anything else among the rows (none is added while a model gives them) stays where it was.
  for (auto& other : loose) children_.push_back(std::move(other));
}

}  // namespace kit
