/*
 * Implements a text label, a push button, a progress bar and a busy spinner on top of Control.
 * Attributes from a layout arrive as strings through SetAttribute, which hands names it does not
 * know to the base class. Setters store state and call Invalidate, and Paint later draws from that
 * state. The button turns mouse and key input into a click notification, whose handler may destroy
 * it. The spinner advances by a timer that needs the manager's services, so it can start only once
 * it has a manager.
 */
#include <cmath>
#include <numbers>
#include <string>

#include "backend.h"
#include "kit/controls.h"
#include "kit/paint_manager.h"
#include "painter.h"
#include "values.h"

namespace kit {

using detail::EqualsNoCase;

// ---- Label ----

void Label::SetShowHtml(bool on) {
  if (showHtml_ == on) return;
  showHtml_ = on;
  Invalidate();
}

void Label::SetText(std::u16string text) {
  // Compared before the base call, which replaces the stored text and takes the new one by move.
  // The parent needs a new layout only when the width follows the text.
  const bool sizeFollowsText = autoCalcWidth_ && text != GetText();
  Control::SetText(std::move(text));
  if (sizeFollowsText) NeedParentUpdate();
}

void Label::SetAttribute(std::u16string_view name, std::u16string_view value) {
  if (EqualsNoCase(name, u"autocalcwidth"))
    autoCalcWidth_ = detail::ParseBool(value);
  else
    Control::SetAttribute(name, value);
}

Size Label::EstimateSize(Size available) {
  Size size = Control::EstimateSize(available);
  if (autoCalcWidth_) {
    // The limits apply in order: maximum, then fixed width if there is no maximum, then minimum,
    // which wins. Text of 80 with padding 4 and 4 gives 89; a maximum of 60 cuts it to 60, and a
    // minimum of 70 raises it to 70. The height stays as the base class estimated it.
    int w = detail::MeasureText(GetManager(), GetText(), GetFontId(), showHtml_) +
            textPadding_.left + textPadding_.right + 1;
    if (GetMaxWidth() > 0) w = std::min(w, GetMaxWidth());
    if (GetFixedWidth() > 0 && GetMaxWidth() <= 0) w = std::min(w, GetFixedWidth());
    size.cx = std::max(w, std::max(1, GetMinWidth()));
  }
  return size;
}

void Label::Paint(detail::Painter& painter) {
  Control::Paint(painter);
  PaintText(painter, GetTextColor(), showHtml_);
}

// ---- Button ----

Button::Button() { align_ = detail::kAlignCenter; }

bool Button::Activate() {
  if (!IsEnabled() || !IsVisibleOnScreen()) return false;
  // The handler may destroy this button, so no member is touched after the call. The result is
  // true even without a manager: it means the button accepted the action.
  if (PaintManager* pm = GetManager()) pm->SendNotify(this, kNotifyClick);
  return true;
}

void Button::SetAttribute(std::u16string_view name, std::u16string_view value) {
  auto is = [&](std::u16string_view n) { return EqualsNoCase(name, n); };
  if (images_.SetAttribute(name, value)) return;
  if (is(u"stateimage"))
    stateImage_ = value;
  else if (is(u"statecount"))
    stateCount_ = detail::ParseInt(value);
  else if (is(u"hottextcolor"))
    hotTextColor_ = detail::ParseColor(value).value_or(0);
  else if (is(u"pushedtextcolor"))
    pushedTextColor_ = detail::ParseColor(value).value_or(0);
  else if (is(u"hotbkcolor"))
    hotBkColor_ = detail::ParseColor(value).value_or(0);
  else if (is(u"focusedimage")) {
  } else
    Label::SetAttribute(name, value);
  Invalidate();
}

void Button::PaintStatusImage(detail::Painter& painter) {
  if (IsHot() && IsEnabled() && hotBkColor_) painter.Fill(hotBkColor_);
  // The state picture: a strip of states, or one picture per state falling back to normal.
  const VisualState state = !IsEnabled() ? VisualState::Disabled
                            : IsPushed() ? VisualState::Pushed
                            : IsHot()    ? VisualState::Hot
                                         : VisualState::Normal;
  bool drawn = false;
  if (!stateImage_.empty()) {
    // Without a positive count the strip is taken to hold four pictures. A state beyond the end
    // uses the last picture, so a strip of two serves state number 3 with picture 1.
    const int count = stateCount_ > 0 ? stateCount_ : 4;
    drawn =
        painter.DrawStateImage(stateImage_, std::min(static_cast<int>(state), count - 1), count);
  }
  if (!drawn) {
    const std::u16string& pick = images_.For(state);
    // The addresses are compared so that the normal picture is not tried twice when it was already
    // the one picked.
    if (!painter.DrawImage(pick) && &pick != &images_.normal) painter.DrawImage(images_.normal);
  }
}

void Button::Paint(detail::Painter& painter) {
  Control::Paint(painter);
  const int state = !IsEnabled() ? 3 : IsPushed() ? 2 : IsHot() ? 1 : 0;
  std::uint32_t color = GetTextColor();
  // Zero means a colour is not set. A pushed button tries the pushed colour, then the hot one,
  // then the plain text colour; a disabled button keeps the plain one.
  if (state == 2 && pushedTextColor_)
    color = pushedTextColor_;
  else if ((state == 1 || state == 2) && hotTextColor_)
    color = hotTextColor_;
  PaintText(painter, color, IsShowHtml());
}

bool Button::OnKey(const detail::KeyEvent& key) {
  if (key.key != detail::Key::Enter && key.key != detail::Key::Space) return false;
  if (key.ctrl || key.alt) return false;
  Activate();  // may destroy this control; nothing after it
  return true;
}

void Button::OnMouse(const detail::MouseInput& input) {
  switch (input.action) {
    case detail::MouseAction::Enter:
      SetHot(true);
      break;
    case detail::MouseAction::Leave:
      SetHot(false);
      break;
    case detail::MouseAction::Press:
    case detail::MouseAction::DoubleClick:  // the second press of a double click
      SetPushed(true);
      break;
    case detail::MouseAction::Release:
      // Must come before Activate, after which this object may be gone. A release outside only
      // lifts the button and sends no click.
      SetPushed(false);
      if (input.inside) Activate();  // may destroy this control; nothing after it
      break;
    default:
      break;
  }
}

// ---- Progress ----

bool Progress::SetValue(int value) {
  // A value out of range is refused, not clamped: with a range of 0 to 100, 120 returns false and
  // changes nothing. An unchanged value also returns false, which avoids a needless repaint and
  // announcement.
  if (value < min_ || value > max_ || value == value_) return false;
  value_ = value;
  Invalidate();
  Announce(AccessChange::Value);
  return true;
}

std::u16string Progress::GetAccessValue() const {
  // At least 1, so equal limits cannot divide by zero. With a range of 0 to 200, the value 50
  // gives 50 * 100 / 200 = 25%.
  const int span = std::max(1, max_ - min_);
  const long long percent = static_cast<long long>(value_ - min_) * 100 / span;
  std::string digits = std::to_string(percent) + "%";
  return std::u16string(digits.begin(), digits.end());
}

// The value is clamped to the limits known at that moment, so min and max must be set before it.
void Progress::SetAttribute(std::u16string_view name, std::u16string_view value) {
  if (EqualsNoCase(name, u"min"))
    min_ = detail::ParseInt(value);
  else if (EqualsNoCase(name, u"max"))
    max_ = detail::ParseInt(value, 100);
  else if (EqualsNoCase(name, u"value"))
    value_ = std::clamp(detail::ParseInt(value), min_, std::max(min_, max_));
  else if (EqualsNoCase(name, u"forecolor"))
    foreColor_ = detail::ParseColor(value).value_or(0);
  else if (EqualsNoCase(name, u"hor")) {
  } else
    Control::SetAttribute(name, value);
}

void Progress::Paint(detail::Painter& painter) {
  // Background as any control, then the foreground over the part that is done.
  const Rect all = painter.Bounds();
  painter.Fill(GetBkColor());
  painter.DrawImage(GetBkImage());
  const int span = std::max(1, max_ - min_);
  // Widened to 64 bits so the product cannot overflow. A bar 300 wide at 25 of 0 to 100 gets 75.
  const int doneWidth =
      static_cast<int>(static_cast<long long>(all.Width()) * (value_ - min_) / span);
  if (doneWidth <= 0) return;
  const Rect done{all.left, all.top, all.left + doneWidth, all.bottom};
  detail::Canvas& canvas = painter.Raw();
  canvas.Save();
  canvas.ClipRect(done);
  if (foreColor_) canvas.FillRect(done, foreColor_);
  // Drawn over the full bounds and cut by the clip, so progress uncovers the picture instead of
  // squeezing it. Restore then lifts the clip, letting the text span the whole bar.
  painter.DrawImage(GetForeImage(), all);
  canvas.Restore();
  if (!GetText().empty()) PaintText(painter, GetTextColor(), false);
}

// ---- LoadingSpinner ----

struct LoadingSpinner::Ticker {
  // Null until the first Start that finds services; IsRunning counts null as stopped.
  std::unique_ptr<detail::Ticker> timer;
};

LoadingSpinner::LoadingSpinner() : ticker_(std::make_unique<Ticker>()) {}

LoadingSpinner::~LoadingSpinner() {
  // The timer callback captures this, so it must not fire once the spinner is gone.
  if (ticker_->timer) ticker_->timer->Stop();
}

void LoadingSpinner::Start() {
  if (!ticker_->timer) {
    detail::ControlServices* services = GetManager() ? GetManager()->Services() : nullptr;
    if (!services) return;
    ticker_->timer = services->CreateTicker([this] {
      frame_ = (frame_ + 1) % std::max(1, frameCount_);
      Invalidate();
    });
  }
  // Read before the timer starts, so a restart with a new interval does not announce the busy
  // state again.
  const bool was = IsRunning();
  ticker_->timer->Start(std::max(1, interval_));
  if (!was) Announce(AccessChange::Busy);
}

void LoadingSpinner::Stop() {
  if (!IsRunning()) return;
  ticker_->timer->Stop();
  Announce(AccessChange::Busy);
}

AccessStates LoadingSpinner::GetAccessStates() const {
  AccessStates states = Control::GetAccessStates();
  states.busy = IsRunning();
  return states;
}

bool LoadingSpinner::IsRunning() const { return ticker_->timer && ticker_->timer->IsActive(); }

void LoadingSpinner::SetAttribute(std::u16string_view name, std::u16string_view value) {
  if (EqualsNoCase(name, u"image"))
    image_ = value;
  else if (EqualsNoCase(name, u"framecount"))
    frameCount_ = std::max(1, detail::ParseInt(value, 12));
  else if (EqualsNoCase(name, u"interval")) {
    interval_ = std::max(1, detail::ParseInt(value, 50));
    // Start on a running spinner re-arms the same timer with the new interval.
    if (IsRunning()) Start();
  } else if (EqualsNoCase(name, u"autostart"))
    autoStart_ = detail::ParseBool(value);
  else if (EqualsNoCase(name, u"forecolor"))
    foreColor_ = detail::ParseColor(value).value_or(foreColor_);
  else
    Control::SetAttribute(name, value);
}

void LoadingSpinner::OnAttached() {
  if (autoStart_ && !IsRunning() && GetManager() && GetManager()->GetWindow()) Start();
}

void LoadingSpinner::Paint(detail::Painter& painter) {
  Control::Paint(painter);
  const Rect box = painter.Bounds();
  const int side = std::min(box.Width(), box.Height());
  // The largest centred square: a box of 100 by 40 gives a side of 40, starting 30 from the left.
  const Rect square{box.left + (box.Width() - side) / 2, box.top + (box.Height() - side) / 2,
                    box.left + (box.Width() - side) / 2 + side,
                    box.top + (box.Height() - side) / 2 + side};
  if (!image_.empty() && GetManager()) {
    detail::Painter framePainter(painter.Raw(), GetManager(), square);
    if (framePainter.DrawStateImage(image_, frame_, frameCount_)) return;
  }
  // Drawn spinner: spokes fading behind the current one.
  const double cx = (square.left + square.right - 1) / 2 + 0.5;
  // The integer division plus a half puts the centre in the middle of a pixel: top 0 and bottom 20
  // give 9.5.
  const double cy = (square.top + square.bottom - 1) / 2 + 0.5;
  const int spokes = 12;
  const double outer = side / 2.0 - 2;
  const double inner = outer * 0.5;
  const double width = std::max(2.0, side / 14.0);
  const int lead = frame_ % spokes;
  for (int i = 0; i < spokes; ++i) {
    // Steps behind the leading spoke, with 12 added to keep the remainder from going negative:
    // lead 2 and spoke 11 give 3, so alpha is 0.75. The oldest spoke, at age 11, would get about
    // 0.08 and is held at 0.15. The result scales the alpha of foreColor_.
    const int age = (lead - i + spokes) % spokes;
    const double alpha = std::max(0.15, 1.0 - age / static_cast<double>(spokes));
    const auto a = static_cast<std::uint32_t>(std::lround(alpha * (foreColor_ >> 24)));
    const std::uint32_t color = (a << 24) | (foreColor_ & 0x00FFFFFFu);
    // Spoke 0 points up, because y grows downwards, and the numbers run clockwise: spoke 3 points
    // right.
    const double angle = i * 2 * std::numbers::pi / spokes;
    const double sx = std::sin(angle), sy = -std::cos(angle);
    painter.Raw().DrawLine(cx + inner * sx, cy + inner * sy, cx + outer * sx, cy + outer * sy,
                           color, width, true);
  }
}

}  // namespace kit
