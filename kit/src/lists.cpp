#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

#include "control_widget.h"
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
}

// ---- ListContainerElement ----

void ListContainerElement::Paint(detail::Painter& painter) {
  Control::Paint(painter);
  if (IsHot()) painter.Fill(0x10000000u);
  // A thin line under each row.
  QRect r = painter.Bounds();
  painter.Raw().fillRect(QRect(r.left(), r.bottom(), r.width(), 1), QColor(0, 0, 0, 20));
}

void ListContainerElement::OnMouse(const detail::MouseInput& input) {
  if (input.action == detail::MouseAction::Enter)
    SetHot(true);
  else if (input.action == detail::MouseAction::Leave)
    SetHot(false);
  else if (input.action == detail::MouseAction::Wheel && GetParent())
    GetParent()->OnMouse(input);
}

// ---- Combo ----

namespace {

// The drop-down box of a combo: a popup window listing the entries.
class ComboPopup : public QWidget {
 public:
  explicit ComboPopup(Combo* combo)
      : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), combo_(combo) {
    setMouseTracking(true);
    setAttribute(Qt::WA_DeleteOnClose, false);
  }
  void Forget() { combo_ = nullptr; }
  int RowHeight(int index) const {
    Control* item = combo_ ? combo_->GetItemAt(index) : nullptr;
    return item && item->GetFixedHeight() > 0 ? item->GetFixedHeight() : kDefaultRowHeight;
  }
  int RowAt(int y) const {
    if (!combo_) return -1;
    int top = 1;
    for (int i = 0; i < combo_->GetCount(); ++i) {
      int h = RowHeight(i);
      if (y >= top && y < top + h) return i;
      top += h;
    }
    return -1;
  }
  Rect textPadding;
  int font = -1;
  std::uint32_t textColor = 0xFF333333u;
  std::uint32_t hotColor = 0xFFE8F0FEu;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(QColor(0xC8, 0xC8, 0xC8));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!combo_) return;
    int top = 1;
    for (int i = 0; i < combo_->GetCount(); ++i) {
      Control* item = combo_->GetItemAt(i);
      const int h = RowHeight(i);
      QRect row(1, top, width() - 2, h);
      if (i == hot_)
        p.fillRect(row, detail::ToQColor(hotColor));
      else if (i == combo_->GetCurSel())
        p.fillRect(row, QColor(0xF0, 0xF4, 0xFA));
      detail::Painter painter(p, combo_->GetManager(), row);
      QRect textRect =
          row.adjusted(textPadding.left, textPadding.top, -textPadding.right, -textPadding.bottom);
      painter.Text(item->GetText(), textRect, item->GetFontId() >= 0 ? item->GetFontId() : font,
                   item->GetTextColor() ? item->GetTextColor() : textColor, detail::kAlignLeft,
                   false, false, true);
      top += h;
    }
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    int row = RowAt(static_cast<int>(e->position().y()));
    if (row != hot_) {
      hot_ = row;
      update();
    }
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    const int row = RowAt(static_cast<int>(e->position().y()));
    QPointer<ComboPopup> self(this);
    hide();
    if (row >= 0 && combo_) combo_->SelectItem(row, true);
  }

 private:
  Combo* combo_;
  int hot_ = -1;
};

}  // namespace

struct Combo::DropDown {
  QPointer<ComboPopup> popup;
  ~DropDown() {
    if (popup) {
      popup->Forget();
      popup->hide();
      popup->deleteLater();
    }
  }
};

Combo::Combo() : dropDown_(std::make_unique<DropDown>()) {
  itemTextPadding_ = Rect{4, 0, 4, 0};
  textPadding_ = Rect{6, 0, 20, 0};
}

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
  if (index == curSel_) return true;
  const int old = curSel_;
  if (auto* previous = dynamic_cast<ListLabelElement*>(GetItemAt(old)))
    previous->SetSelected(false);
  curSel_ = index;
  if (auto* now = dynamic_cast<ListLabelElement*>(GetItemAt(index))) now->SetSelected(true);
  if (takeFocus && Widget()) Widget()->setFocus();
  Invalidate();
  if (PaintManager* pm = GetManager())
    pm->SendNotify(this, kNotifyItemSelect, static_cast<WParam>(index), old);
  return true;
}

std::uintptr_t Combo::GetSelectedTag() const {
  Control* item = GetItemAt(curSel_);
  return item ? item->GetTag() : 0;
}

void Combo::RemoveAll() {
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
  if (!Widget() || !IsEnabled() || GetCount() == 0) return;
  if (!dropDown_->popup) dropDown_->popup = new ComboPopup(this);
  ComboPopup* popup = dropDown_->popup;
  popup->textPadding = itemTextPadding_;
  popup->font = itemFont_ >= 0 ? itemFont_ : GetFontId();
  if (itemTextColor_) popup->textColor = itemTextColor_;
  if (itemHotBkColor_) popup->hotColor = itemHotBkColor_;
  int total = 2;
  for (int i = 0; i < GetCount(); ++i) total += popup->RowHeight(i);
  const int width = dropBoxSize_.cx > 0 ? dropBoxSize_.cx : GetPos().Width();
  const int height = dropBoxSize_.cy > 0 ? std::min(total, dropBoxSize_.cy) : total;
  QPoint below = Widget()->mapToGlobal(QPoint(0, Widget()->height()));
  popup->setGeometry(below.x(), below.y(), width, height);
  popup->show();
}

void Combo::HideDropDown() {
  if (dropDown_->popup) dropDown_->popup->hide();
}

bool Combo::IsDroppedDown() const { return dropDown_->popup && dropDown_->popup->isVisible(); }

void Combo::SetAttribute(std::u16string_view name, std::u16string_view value) {
  auto is = [&](std::u16string_view n) { return EqualsNoCase(name, n); };
  if (is(u"normalimage"))
    normalImage_ = value;
  else if (is(u"hotimage"))
    hotImage_ = value;
  else if (is(u"pushedimage"))
    pushedImage_ = value;
  else if (is(u"disabledimage"))
    disabledImage_ = value;
  else if (is(u"itemtextpadding"))
    itemTextPadding_ = detail::ParseRect(value);
  else if (is(u"itemfont"))
    itemFont_ = detail::ParseInt(value, -1);
  else if (is(u"itemtextcolor"))
    itemTextColor_ = detail::ParseColor(value).value_or(0);
  else if (is(u"itemhotbkcolor"))
    itemHotBkColor_ = detail::ParseColor(value).value_or(0);
  else if (is(u"dropboxsize"))
    dropBoxSize_ = detail::ParseSize(value);
  else if (is(u"itemselectedbkcolor") || is(u"itemalign") || is(u"vscrollbar") ||
           is(u"itemshowhtml")) {
  } else
    Container::SetAttribute(name, value);
}

void Combo::Paint(detail::Painter& painter) {
  Control::Paint(painter);
  const std::u16string* pick = &normalImage_;
  if (!IsEnabled() && !disabledImage_.empty())
    pick = &disabledImage_;
  else if ((IsPushed() || IsDroppedDown()) && !pushedImage_.empty())
    pick = &pushedImage_;
  else if (IsHot() && !hotImage_.empty())
    pick = &hotImage_;
  const bool imaged = painter.DrawImage(*pick) || painter.DrawImage(normalImage_);
  if (!imaged) {
    // No picture in the skin: a plain box with an arrow.
    QPainter& p = painter.Raw();
    QRect r = painter.Bounds();
    p.setPen(IsHot() ? QColor(0x2D, 0x8C, 0xF0) : QColor(0xC8, 0xC8, 0xC8));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    QPolygon arrow;
    const int cx = r.right() - 10, cy = r.center().y();
    arrow << QPoint(cx - 4, cy - 2) << QPoint(cx + 4, cy - 2) << QPoint(cx, cy + 3);
    p.setBrush(QColor(0x66, 0x66, 0x66));
    p.setPen(Qt::NoPen);
    p.drawPolygon(arrow);
  }
  Control* item = GetItemAt(curSel_);
  if (item) {
    QRect area = painter.Bounds().adjusted(textPadding_.left, textPadding_.top, -textPadding_.right,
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
      SetPushed(true);
      break;
    case detail::MouseAction::Release:
      SetPushed(false);
      if (input.inside) ShowDropDown();
      break;
    case detail::MouseAction::Wheel: {
      if (!IsEnabled() || GetCount() == 0) break;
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

void Combo::SetEnabled(bool enabled) {
  if (!enabled) HideDropDown();
  Container::SetEnabled(enabled);
}

// ---- List ----

// The vertical scroll bar of a list, shown while the rows do not fit.
struct List::ScrollBar {
  QPointer<QScrollBar> bar;
  ~ScrollBar() {
    if (!bar) return;
    QObject::disconnect(bar, nullptr, nullptr, nullptr);  // no call may reach the gone list
    bar->deleteLater();
  }
};

namespace {
constexpr int kScrollBarWidth = 8;
}

List::List() : bar_(std::make_unique<ScrollBar>()) {}

List::~List() {
  bar_.reset();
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
  return Container::Add(std::move(row));
}

Control* List::GetItemAt(int index) const {
  return Container::GetItemAt(index < 0 ? index : index + (header_ ? 1 : 0));
}

int List::GetCount() const { return Container::GetCount() - (header_ ? 1 : 0); }

void List::RemoveAll() {
  // Rows only: the header stays.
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

void List::SetScrollPos(int pos) {
  const int limit = std::max(0, contentHeight_ - viewHeight_);
  pos = std::clamp(pos, 0, limit);
  if (pos == scroll_) return;
  scroll_ = pos;
  LayoutChildren(ContentRect());
  if (bar_->bar && bar_->bar->value() != scroll_) bar_->bar->setValue(scroll_);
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

void List::OnMouse(const detail::MouseInput& input) {
  if (input.action == detail::MouseAction::Wheel)
    SetScrollPos(scroll_ - input.wheelDelta / 120 * 30);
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
  int content = 0;
  for (int i = 0; i < GetCount(); ++i) {
    Control* row = GetItemAt(i);
    if (!row->IsVisible()) continue;
    content += row->GetFixedHeight() > 0 ? row->GetFixedHeight() : kDefaultRowHeight;
  }
  contentHeight_ = content;
  scroll_ = std::clamp(scroll_, 0, std::max(0, contentHeight_ - viewHeight_));
  const bool overflow = contentHeight_ > viewHeight_ && viewHeight_ > 0;
  const int rowRight = overflow ? area.right - kScrollBarWidth : area.right;
  if (Widget()) {
    if (overflow && !bar_->bar) {
      bar_->bar = new QScrollBar(Qt::Vertical, Widget());
      bar_->bar->setStyleSheet(QStringLiteral(
          "QScrollBar:vertical{background:transparent;width:8px;margin:0;}"
          "QScrollBar::handle:vertical{background:#c8ccd2;border-radius:4px;min-height:24px;}"
          "QScrollBar::add-line,QScrollBar::sub-line{height:0;}"
          "QScrollBar::add-page,QScrollBar::sub-page{background:transparent;}"));
      QObject::connect(bar_->bar.data(), &QScrollBar::valueChanged,
                       [this](int v) { SetScrollPos(v); });
    }
    if (bar_->bar) {
      bar_->bar->setVisible(overflow);
      if (overflow) {
        bar_->bar->setRange(0, contentHeight_ - viewHeight_);
        bar_->bar->setPageStep(viewHeight_);
        bar_->bar->setSingleStep(kDefaultRowHeight);
        bar_->bar->setValue(scroll_);
        const Rect p = GetPos();
        bar_->bar->setGeometry(rowRight - p.left, top - p.top, kScrollBarWidth, viewHeight_);
        bar_->bar->raise();
      }
    }
  }
  int y = top - scroll_;
  for (int i = 0; i < GetCount(); ++i) {
    Control* row = GetItemAt(i);
    if (!row->IsVisible()) continue;
    const int h = row->GetFixedHeight() > 0 ? row->GetFixedHeight() : kDefaultRowHeight;
    row->SetPos(Rect{area.left, y, rowRight, y + h});
    // Rows scrolled out of the body are hidden so they never cover the header.
    if (Widget() && row->Widget()) row->Widget()->setVisible(y + h > top && y < area.bottom);
    y += h;
  }
  if (header_ && header_->Widget()) header_->Widget()->raise();
}

}  // namespace kit
