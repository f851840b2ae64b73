#include "popup_list.h"

#include <algorithm>

#include "backend.h"
#include "geometry.h"
#include "kit/combo.h"
#include "painter.h"
#include "popup_rules.h"
#include "values.h"
#include "window_host.h"
#include "work_area.h"

namespace kit::detail {
namespace {
constexpr int kDefaultRowHeight = 30;
constexpr std::uint32_t kBorder = 0xFFC8C8C8u;
constexpr std::uint32_t kSelected = 0xFFF0F4FAu;
constexpr std::uint32_t kBackground = 0xFFFFFFFFu;
}  // namespace

// The list's one control: draws the rows inside a one-pixel border and takes the pointer, the
// wheel and the keys.
class PopupList::Rows : public Control {
 public:
  // The list's own border marks it; it takes no focus ring.
  explicit Rows(PopupList& list) : list_(list) { SetAttribute(u"tabstop", u"false"); }

  int Count() const { return list_.combo_.GetCount(); }
  int RowHeight(int index) const {
    Control* item = list_.combo_.GetItemAt(index);
    return item && item->GetFixedHeight() > 0 ? item->GetFixedHeight() : kDefaultRowHeight;
  }
  int TotalHeight() const {
    int total = 2;
    for (int i = 0; i < Count(); ++i) total += RowHeight(i);
    return total;
  }
  int RowTop(int index) const {
    int top = 1;
    for (int i = 0; i < index; ++i) top += RowHeight(i);
    return top;
  }
  // The row under `y` (control coordinates); -1 for none.
  int RowAt(int y) const {
    if (y < 1 || y >= GetPos().Height() - 1) return -1;
    int top = 1 - scroll_;
    for (int i = 0; i < Count(); ++i) {
      const int h = RowHeight(i);
      if (y >= top && y < top + h) return i;
      top += h;
    }
    return -1;
  }
  void Reset() {
    hot_ = -1;
    scroll_ = 0;
    // The selected entry is in view when the list opens.
    if (list_.combo_.GetCurSel() >= 0) ShowRow(list_.combo_.GetCurSel());
  }
  int Hot() const { return hot_; }

  bool IsInteractive() const override { return true; }
  bool IsFocusable() const override { return true; }

  void Paint(Painter& painter) override {
    const Rect whole = GetPos();
    Canvas& canvas = painter.Raw();
    canvas.FillRect(whole, kBackground);
    canvas.StrokeRect(whole, kBorder, 1);
    canvas.Save();
    canvas.ClipRect(Inflate(whole, -1, -1, -1, -1));
    const PopupListStyle& style = list_.style_;
    // Entries are drawn in the fonts of the combo's window (its layout declares them).
    PaintManager* fonts = list_.combo_.GetManager();
    int top = whole.top + 1 - scroll_;
    for (int i = 0; i < Count() && top < whole.bottom; ++i) {
      const int h = RowHeight(i);
      const Rect row{whole.left + 1, top, whole.right - 1, top + h};
      top += h;
      if (row.bottom <= whole.top) continue;
      if (i == hot_)
        canvas.FillRect(row, style.hotColor);
      else if (i == list_.combo_.GetCurSel())
        canvas.FillRect(row, kSelected);
      Control* item = list_.combo_.GetItemAt(i);
      Painter text(canvas, fonts, row);
      text.Text(item->GetText(),
                Inflate(row, -style.textPadding.left, -style.textPadding.top,
                        -style.textPadding.right, -style.textPadding.bottom),
                item->GetFontId() >= 0 ? item->GetFontId() : style.font,
                item->GetTextColor() ? item->GetTextColor() : style.textColor, kAlignLeft, false,
                false, true);
    }
    canvas.Restore();
  }

  void OnMouse(const MouseInput& input) override {
    switch (input.action) {
      case MouseAction::Enter:
      case MouseAction::Move:
        SetHotRow(RowAt(input.pos.y));
        break;
      case MouseAction::Leave:
        break;  // the last row pointed at stays marked, as the keys left it
      case MouseAction::Release:
        if (input.inside) Pick(RowAt(input.pos.y));
        break;
      case MouseAction::Wheel:
        ScrollBy(input.wheelDelta < 0 ? kDefaultRowHeight : -kDefaultRowHeight);
        break;
      default:
        break;
    }
  }

  bool OnKey(const KeyEvent& key) override {
    const int count = Count();
    switch (key.key) {
      case Key::Up:
      case Key::Down: {
        const int from = hot_ >= 0 ? hot_ : list_.combo_.GetCurSel();
        const int to = std::clamp(from + (key.key == Key::Up ? -1 : 1), 0, std::max(0, count - 1));
        ShowRow(to);
        SetHotRow(to);
        return true;
      }
      case Key::Enter:
      case Key::Space:
        Pick(hot_);
        return true;
      default:
        return false;  // Escape and the rest: the popup rules
    }
  }

 private:
  void SetHotRow(int row) {
    if (row == hot_) return;
    hot_ = row;
    Invalidate();
  }
  void ScrollBy(int delta) {
    const int most = std::max(0, TotalHeight() - GetPos().Height());
    const int next = std::clamp(scroll_ + delta, 0, most);
    if (next == scroll_) return;
    scroll_ = next;
    Invalidate();
  }
  // Scrolls as little as needed to show row `index` whole.
  void ShowRow(int index) {
    const int view = GetPos().Height() - 2;
    if (index < 0 || view <= 0) return;
    const int top = RowTop(index) - 1;
    const int bottom = top + RowHeight(index);
    if (top < scroll_)
      ScrollBy(top - scroll_);
    else if (bottom > scroll_ + view)
      ScrollBy(bottom - scroll_ - view);
  }
  // The list closes first: the notification may change the combo.
  void Pick(int row) {
    Combo& combo = list_.combo_;
    list_.Hide();
    if (row >= 0) combo.SelectItem(row, true);
  }

  PopupList& list_;
  int hot_ = -1;
  int scroll_ = 0;  // pixels of rows scrolled out at the top
};

PopupList::PopupList(Combo& combo) : combo_(combo) {
  fatalWithoutLayout_ = false;
  popup_ = true;
}

PopupList::~PopupList() = default;

std::unique_ptr<Control> PopupList::BuildRoot(DialogBuilder::WindowAttributes& attributes) {
  attributes = DialogBuilder::WindowAttributes{};
  attributes.size = Size{1, 1};  // sized when it opens
  attributes.bkColor = kBackground;
  auto rows = std::make_unique<Rows>(*this);
  rows_ = rows.get();
  return rows;
}

bool PopupList::Open(WindowImplBase& owner, const PopupListStyle& style, int width, int maxHeight) {
  if (!IsWindow() && !Create(&owner, u"")) return false;
  style_ = style;
  const int total = rows_->TotalHeight();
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
  rows_->Reset();
  GetPaintManager().Input().SetFocus(rows_);
  ShowWindow(true);
  combo_.Announce(AccessChange::State);  // expanded
  return true;
}

void PopupList::Hide() {
  if (!IsWindowVisible()) return;
  ShowWindow(false);
  combo_.Invalidate();
  combo_.Announce(AccessChange::State);  // collapsed
}

int PopupList::HotRow() const { return rows_ ? rows_->Hot() : -1; }

LResult PopupList::OnSysCommand(WParam wParam, LParam, bool& handled) {
  // Closing (a click elsewhere, Escape, Alt+F4) hides the list; it is made once per combo.
  handled = (wParam & 0xFFF0) == kScClose;
  if (handled) Hide();
  return 0;
}

}  // namespace kit::detail
