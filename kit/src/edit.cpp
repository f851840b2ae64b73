/*
 * Keeps a single line of text with a caret and turns keys and mouse input into caret moves and
 * edits. The selection is the range between caret_ and anchor_, both UTF-16 indices into the text,
 * and equal values mean nothing is selected. Typing and deleting go through ReplaceSelection,
 * caret moves through MoveCaret, which also scrolls the caret into view. Stops gives the pixel
 * offset of the caret positions; hit testing, scrolling and painting share it, so they agree on
 * where a character lies.
 */
#include <algorithm>

#include "backend.h"
#include "kit/edit.h"
#include "kit/paint_manager.h"
#include "painter.h"
#include "values.h"

namespace kit {

using detail::EqualsNoCase;

namespace {
// The box's own margins around the text inside the text padding, as desktop line edits have.
constexpr int kMarginX = 2;
constexpr int kMarginY = 1;
constexpr std::uint32_t kSelectionColor = 0xFF3399FFu;
constexpr std::uint32_t kSelectedTextColor = 0xFFFFFFFFu;
constexpr std::uint32_t kDefaultTextColor = 0xFF333333u;
constexpr std::uint32_t kDisabledTextColor = 0xFFA0A0A0u;

// Draws the end of `text` that fits `line` behind an ellipsis; `stops` are the text's caret
// positions.
void PaintTail(detail::Canvas& canvas, detail::TextEngine* engine, const std::u16string& text,
               const std::vector<int>& stops, const Rect& line, const detail::TextFormat& format) {
  static constexpr char16_t kEllipsis[] = u"\u2026";
  const int ellipsis = engine ? engine->MeasureWidth(kEllipsis, format) : 0;
  const int room = line.Width() - ellipsis;
  // Needs non-empty stops. Paint guarantees this, as it counts empty stops as width 0 and comes
  // here only for text wider than the box.
  const int textWidth = stops.back();
  std::size_t from = 0;
  while (from + 1 < stops.size() && textWidth - stops[from] > room) ++from;
  // Never split a surrogate pair.
  if (from < text.size() && text[from] >= 0xDC00 && text[from] <= 0xDFFF) ++from;
  const std::u16string shown = kEllipsis + text.substr(std::min(from, text.size()));
  detail::DrawTextIn(canvas, engine, shown, Rect{line.left, line.top, line.right + 1, line.bottom},
                     format);
}

}  // namespace

Edit::Edit() { textPadding_ = Rect{4, 0, 4, 0}; }

AccessStates Edit::GetAccessStates() const {
  AccessStates states = Control::GetAccessStates();
  states.readOnly = readOnly_;
  return states;
}

void Edit::SetText(std::u16string text) {
  // The old indices could lie past the end of the new text, so they are reset along with the
  // scroll offset.
  caret_ = anchor_ = 0;
  scroll_ = 0;
  Control::SetText(std::move(text));
  Invalidate();
}

void Edit::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  Invalidate();
}

std::pair<int, int> Edit::GetSelection() const {
  return {std::min(caret_, anchor_), std::max(caret_, anchor_)};
}

void Edit::SetAttribute(std::u16string_view name, std::u16string_view value) {
  if (EqualsNoCase(name, u"readonly"))
    SetReadOnly(detail::ParseBool(value));
  else if (EqualsNoCase(name, u"nativebkcolor"))
    SetBkColor(detail::ParseColor(value).value_or(0));
  else
    Control::SetAttribute(name, value);
}

int Edit::GetCursor() const { return Control::GetCursor() != 0 ? Control::GetCursor() : 2; }

Rect Edit::TextRect() const {
  return detail::Inflate(GetTextArea(), -kMarginX, -kMarginY, -kMarginX, -kMarginY);
}

std::vector<int> Edit::Stops() const {
  detail::TextEngine* engine = detail::EngineOf(GetManager());
  const std::u16string text = GetText();
  // One more entry than the text has code units, as there is also a caret position after the last
  // one. The zeros keep indexing by caret valid without an engine.
  if (!engine) return std::vector<int>(text.size() + 1, 0);
  return engine->CaretStops(text, detail::FontFor(GetManager(), GetFontId()));
}

int Edit::CaretAt(int x) const {
  const std::vector<int> stops = Stops();
  // Undoes the scrolling: with the text area at 10, a scroll of 30 and x at 25, the offset within
  // the text is 45. A tie between two stops goes to the earlier one, and empty stops give 0.
  const int local = x - TextRect().left + scroll_;
  int best = 0;
  for (std::size_t i = 0; i < stops.size(); ++i) {
    if (std::abs(stops[i] - local) < std::abs(stops[static_cast<std::size_t>(best)] - local))
      best = static_cast<int>(i);
  }
  return best;
}

void Edit::MoveCaret(int to, bool extend) {
  const int length = static_cast<int>(GetText().size());
  // Callers may pass a position outside the text, such as caret_ - 1 at the start; the clamp turns
  // it into the nearest end.
  caret_ = std::clamp(to, 0, length);
  if (!extend) anchor_ = caret_;
  // Keep the caret in view.
  const std::vector<int> stops = Stops();
  const int x = stops.empty() ? 0 : stops[static_cast<std::size_t>(caret_)];
  const int width = std::max(1, TextRect().Width());
  // Scrolls just far enough: with a width of 100, a caret at 130 moves scroll_ from 0 to 30, and a
  // later caret at 20 brings it back to 20.
  if (x - scroll_ > width) scroll_ = x - width;
  if (x < scroll_) scroll_ = x;
  Invalidate();
}

void Edit::ReplaceSelection(std::u16string_view with) {
  const auto [start, end] = GetSelection();
  std::u16string text = GetText();
  text.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start), with);
  // Calls the base setter, since Edit::SetText would send the caret and the scroll offset back to
  // 0. It must precede MoveCaret, which clamps to the length of the new text.
  Control::SetText(std::move(text));
  anchor_ = caret_ = start;
  MoveCaret(start + static_cast<int>(with.size()), false);
}

void Edit::Paint(detail::Painter& painter) {
  Control::Paint(painter);
  const std::u16string text = GetText();
  const Rect box = TextRect();
  if (box.IsEmpty()) return;
  detail::Canvas& canvas = painter.Raw();
  detail::TextEngine* engine = detail::EngineOf(GetManager());
  std::uint32_t color = GetTextColor() ? GetTextColor() : kDefaultTextColor;
  if (!IsEnabled()) color = disabledTextColor_ ? disabledTextColor_ : kDisabledTextColor;
  const int line = detail::LineHeight(GetManager(), GetFontId());
  // The added 1 puts an odd spare pixel above the text: a box 21 high and a line of 16 give an
  // offset of 3.
  const int top = box.top + (box.Height() - line + 1) / 2;
  const std::vector<int> stops = Stops();
  const int textWidth = stops.empty() ? 0 : stops.back();
  const Rect run{box.left - scroll_, top, box.left - scroll_ + textWidth + 1, top + line};
  canvas.Save();
  canvas.ClipRect(box);
  detail::TextFormat format =
      detail::MakeTextFormat(GetManager(), GetFontId(), color, 0, false, false, false);
  if (readOnly_ && !IsFocused() && textWidth > box.Width()) {
    // A read-only text that does not fit (a long folder path) shows its end, where paths
    // differ, behind an ellipsis, in whole characters.
    PaintTail(canvas, engine, text, stops, Rect{box.left, top, box.right, top + line}, format);
    // This early return has to undo the Save above as well.
    canvas.Restore();
    return;
  }
  detail::DrawTextIn(canvas, engine, text, run, format);
  const auto [start, end] = GetSelection();
  if (IsFocused() && start != end && !stops.empty()) {
    const Rect selected{box.left - scroll_ + stops[static_cast<std::size_t>(start)], top,
                        box.left - scroll_ + stops[static_cast<std::size_t>(end)], top + line};
    canvas.FillRect(detail::Intersect(selected, box), kSelectionColor);
    // The whole run is drawn a second time under this clip, instead of the selected part alone, so
    // its characters stay exactly where the first pass put them.
    canvas.ClipRect(selected);
    format.color = kSelectedTextColor;
    detail::DrawTextIn(canvas, engine, text, run, format);
  }
  if (IsFocused() && !readOnly_ && IsEnabled() && !stops.empty()) {
    const int x = box.left - scroll_ + stops[static_cast<std::size_t>(caret_)];
    canvas.FillRect(Rect{x, top, x + 1, top + line}, color);
  }
  canvas.Restore();
}

void Edit::OnMouse(const detail::MouseInput& input) {
  // The pointer position is relative to the control, while CaretAt works in the coordinates of
  // GetPos.
  const int x = GetPos().left + input.pos.x;
  switch (input.action) {
    case detail::MouseAction::Press:
      selecting_ = true;
      // Drops the anchor at the pressed position; the moves that follow extend from it until the
      // release.
      MoveCaret(CaretAt(x), false);
      break;
    case detail::MouseAction::Move:
      if (selecting_) MoveCaret(CaretAt(x), true);
      break;
    case detail::MouseAction::Release:
      selecting_ = false;
      break;
    case detail::MouseAction::DoubleClick:
      anchor_ = 0;
      MoveCaret(static_cast<int>(GetText().size()), true);
      break;
    default:
      break;
  }
}

bool Edit::OnKey(const detail::KeyEvent& key) {
  const int length = static_cast<int>(GetText().size());
  const auto [start, end] = GetSelection();
  if (key.ctrl && key.letter == u'A') {
    anchor_ = 0;
    MoveCaret(length, true);
    return true;
  }
  if (key.ctrl && key.letter == u'C') {
    if (start != end) {
      if (detail::ControlServices* services = GetManager() ? GetManager()->Services() : nullptr)
        services->SetClipboardText(GetText().substr(static_cast<std::size_t>(start),
                                                    static_cast<std::size_t>(end - start)));
    }
    // Handled even when there was nothing to copy.
    return true;
  }
  switch (key.key) {
    case detail::Key::Left:
      // Without Shift, an arrow collapses a selection to its edge instead of moving on: from 2 to
      // 5, Left goes to 2 and Right to 5.
      MoveCaret(!key.shift && start != end ? start : caret_ - 1, key.shift);
      return true;
    case detail::Key::Right:
      MoveCaret(!key.shift && start != end ? end : caret_ + 1, key.shift);
      return true;
    case detail::Key::Home:
      MoveCaret(0, key.shift);
      return true;
    case detail::Key::End:
      MoveCaret(length, key.shift);
      return true;
    case detail::Key::Backspace:
      if (readOnly_) return false;
      // With no selection, the anchor steps back to make a range to erase: a caret at 3 gives 2 to
      // 3. At the start the range stays empty and the text is unchanged.
      if (start == end && start > 0) anchor_ = caret_ - 1;
      ReplaceSelection(u"");
      return true;
    case detail::Key::Delete:
      if (readOnly_) return false;
      if (start == end && end < length) anchor_ = caret_ + 1;
      ReplaceSelection(u"");
      return true;
    default:
      break;
  }
  // Returning false reports the key as not handled by the box.
  if (readOnly_ || key.ctrl || key.alt || key.text.empty()) return false;
  for (char16_t c : key.text)
    if (c < 0x20 || c == 0x7F) return false;  // control characters are not text
  ReplaceSelection(key.text);
  return true;
}

void Edit::OnFocusChanged(bool focused) {
  // Losing the focus drops the selection but keeps the caret's place. A drag in progress ends on
  // either change of focus.
  if (!focused) anchor_ = caret_;
  selecting_ = false;
  Invalidate();
}

}  // namespace kit
