#include <algorithm>

#include "backend.h"
#include "input_router.h"
#include "kit/combo.h"
#include "kit/paint_manager.h"
#include "painter.h"
#include "values.h"
#include "window_host.h"

namespace kit {

using detail::EqualsNoCase;

namespace {
constexpr int kDefaultRowHeight = 30;
constexpr std::uint32_t kPopupBorder = 0xFFC8C8C8u;
constexpr std::uint32_t kPopupSelected = 0xFFF0F4FAu;
}  // namespace

// The drop-down box of a combo: a popup window of its own listing the entries, drawn and hit by
// the kit. It closes when an entry is picked, on Escape, or when the user clicks elsewhere.
struct Combo::DropDown : detail::NativeWindowEvents {
  explicit DropDown(Combo* owner) : combo(owner) {}
  ~DropDown() override { window.reset(); }

  int RowHeight(int index) const {
    Control* item = combo->GetItemAt(index);
    return item && item->GetFixedHeight() > 0 ? item->GetFixedHeight() : kDefaultRowHeight;
  }
  int RowAt(int y) const {
    int top = 1;
    for (int i = 0; i < combo->GetCount(); ++i) {
      const int h = RowHeight(i);
      if (y >= top && y < top + h) return i;
      top += h;
    }
    return -1;
  }
  int TotalHeight() const {
    int total = 2;
    for (int i = 0; i < combo->GetCount(); ++i) total += RowHeight(i);
    return total;
  }
  void Hide() {
    if (window) window->Show(false);
    hot = -1;
    combo->Invalidate();
  }
  void Repaint() {
    if (!window) return;
    const Size size = window->ClientSize();
    window->Invalidate(Rect{0, 0, size.cx, size.cy});
  }
  // Picks row `row` (the drop-down closes first: the notification may change the combo).
  void Pick(int row) {
    Hide();
    if (row >= 0) combo->SelectItem(row, true);
  }

  void OnPaint(detail::Canvas& canvas, const Rect&) override {
    const Size size = window->ClientSize();
    const Rect whole{0, 0, size.cx, size.cy};
    canvas.FillRect(whole, 0xFFFFFFFFu);
    canvas.StrokeRect(whole, kPopupBorder, 1);
    int top = 1;
    for (int i = 0; i < combo->GetCount(); ++i) {
      Control* item = combo->GetItemAt(i);
      const int h = RowHeight(i);
      const Rect row{1, top, size.cx - 1, top + h};
      if (i == hot)
        canvas.FillRect(row, hotColor);
      else if (i == combo->GetCurSel())
        canvas.FillRect(row, kPopupSelected);
      detail::Painter painter(canvas, combo->GetManager(), row);
      painter.Text(item->GetText(),
                   detail::Inflate(row, -textPadding.left, -textPadding.top, -textPadding.right,
                                   -textPadding.bottom),
                   item->GetFontId() >= 0 ? item->GetFontId() : font,
                   item->GetTextColor() ? item->GetTextColor() : textColor, detail::kAlignLeft,
                   false, false, true);
      top += h;
    }
  }
  void OnPointer(const detail::PointerEvent& event) override {
    const int row = RowAt(event.pos.y);
    if (event.action == detail::PointerAction::Move && row != hot) {
      hot = row;
      Repaint();
    } else if (event.action == detail::PointerAction::Release &&
               event.button == detail::MouseButton::Left) {
      Pick(row);
    }
  }
  bool OnKey(const detail::KeyEvent& key) override {
    const int count = combo->GetCount();
    switch (key.key) {
      case detail::Key::Escape:
        Hide();
        return true;
      case detail::Key::Up:
      case detail::Key::Down: {
        const int from = hot >= 0 ? hot : combo->GetCurSel();
        hot = std::clamp(from + (key.key == detail::Key::Up ? -1 : 1), 0, std::max(0, count - 1));
        Repaint();
        return true;
      }
      case detail::Key::Enter:
      case detail::Key::Space:
        Pick(hot);
        return true;
      default:
        return false;
    }
  }
  void OnCloseRequest() override { Hide(); }
  void OnTimer(std::uint32_t) override {}
  void OnActivation(bool) override {}
  void OnDpiChanged() override { Repaint(); }
  std::u16string ToolTipAt(Point) override { return {}; }

  Combo* combo;
  std::unique_ptr<detail::NativeWindow> window;
  int hot = -1;
  Rect textPadding;
  int font = -1;
  std::uint32_t textColor = 0xFF333333u;
  std::uint32_t hotColor = 0xFFE8F0FEu;
};

Combo::Combo() : dropDown_(std::make_unique<DropDown>(this)) {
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
  if (takeFocus && GetManager()) GetManager()->Input().SetFocus(this);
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
  PaintManager* manager = GetManager();
  detail::WindowHost* host = manager ? manager->Host() : nullptr;
  detail::Backend* backend = detail::Backend::Get();
  if (!host || !backend || !IsEnabled() || GetCount() == 0) return;
  DropDown& drop = *dropDown_;
  drop.textPadding = itemTextPadding_;
  drop.font = itemFont_ >= 0 ? itemFont_ : GetFontId();
  if (itemTextColor_) drop.textColor = itemTextColor_;
  if (itemHotBkColor_) drop.hotColor = itemHotBkColor_;
  drop.hot = -1;
  const int width = dropBoxSize_.cx > 0 ? dropBoxSize_.cx : GetPos().Width();
  const int total = drop.TotalHeight();
  const int height = dropBoxSize_.cy > 0 ? std::min(total, dropBoxSize_.cy) : total;
  if (!drop.window) {
    detail::NativeWindowOptions options;
    options.popup = true;
    options.size = Size{width, height};
    options.owner = &host->Native();
    options.className = u"ComboDropDown";
    drop.window = backend->CreateNativeWindow(drop, options);
  }
  drop.window->Resize(Size{width, height});
  drop.window->MoveTo(host->Native().ClientToScreen(Point{GetPos().left, GetPos().bottom}));
  drop.window->Show(true);
  Invalidate();
}

void Combo::HideDropDown() {
  if (IsDroppedDown()) dropDown_->Hide();
}

bool Combo::IsDroppedDown() const { return dropDown_->window && dropDown_->window->IsVisible(); }

void Combo::SetAttribute(std::u16string_view name, std::u16string_view value) {
  auto is = [&](std::u16string_view n) { return EqualsNoCase(name, n); };
  if (images_.SetAttribute(name, value)) return;
  if (is(u"itemtextpadding"))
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
  const VisualState state = !IsEnabled()                    ? VisualState::Disabled
                            : IsPushed() || IsDroppedDown() ? VisualState::Pushed
                            : IsHot()                       ? VisualState::Hot
                                                            : VisualState::Normal;
  const bool imaged = painter.DrawImage(images_.For(state)) || painter.DrawImage(images_.normal);
  const Rect r = painter.Bounds();
  if (!imaged) {
    // No picture in the skin: a plain box with an arrow.
    painter.Raw().StrokeRect(r, IsHot() ? 0xFF2D8CF0u : 0xFFC8C8C8u, 1);
    const int cx = r.right - 11, cy = r.top + (r.Height() - 1) / 2;
    painter.Raw().FillPolygon({Point{cx - 4, cy - 2}, Point{cx + 4, cy - 2}, Point{cx, cy + 3}},
                              0xFF666666u);
  }
  if (Control* item = GetItemAt(curSel_)) {
    const Rect area = detail::Inflate(r, -textPadding_.left, -textPadding_.top, -textPadding_.right,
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
    case detail::MouseAction::DoubleClick:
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

bool Combo::OnKey(const detail::KeyEvent& key) {
  if (GetCount() == 0) return false;
  if (key.key == detail::Key::F4 || (key.alt && key.key == detail::Key::Down) ||
      key.key == detail::Key::Space) {
    ShowDropDown();
    return true;
  }
  if (key.key == detail::Key::Up || key.key == detail::Key::Down) {
    SelectItem(std::clamp(curSel_ + (key.key == detail::Key::Up ? -1 : 1), 0, GetCount() - 1));
    return true;
  }
  return false;
}

void Combo::SetEnabled(bool enabled) {
  if (!enabled) HideDropDown();
  Container::SetEnabled(enabled);
}

}  // namespace kit
