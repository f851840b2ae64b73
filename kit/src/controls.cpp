#include <QLineEdit>
#include <QPalette>
#include <QTimer>

#include "control_widget.h"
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
  if (PaintManager* pm = GetManager()) pm->SendNotify(this, kNotifyClick);
  return true;
}

void Button::SetAttribute(std::u16string_view name, std::u16string_view value) {
  auto is = [&](std::u16string_view n) { return EqualsNoCase(name, n); };
  if (is(u"normalimage"))
    normalImage_ = value;
  else if (is(u"hotimage"))
    hotImage_ = value;
  else if (is(u"pushedimage"))
    pushedImage_ = value;
  else if (is(u"disabledimage"))
    disabledImage_ = value;
  else if (is(u"stateimage"))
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
  const int state = !IsEnabled() ? 3 : IsPushed() ? 2 : IsHot() ? 1 : 0;
  bool drawn = false;
  if (!stateImage_.empty()) {
    const int count = stateCount_ > 0 ? stateCount_ : 4;
    drawn = painter.DrawStateImage(stateImage_, std::min(state, count - 1), count);
  }
  if (!drawn) {
    const std::u16string* pick = &normalImage_;
    if (state == 3 && !disabledImage_.empty())
      pick = &disabledImage_;
    else if (state == 2 && !pushedImage_.empty())
      pick = &pushedImage_;
    else if (state == 2 && !hotImage_.empty())
      pick = &hotImage_;
    else if (state == 1 && !hotImage_.empty())
      pick = &hotImage_;
    if (!painter.DrawImage(*pick) && pick != &normalImage_) painter.DrawImage(normalImage_);
  }
}

void Button::Paint(detail::Painter& painter) {
  Control::Paint(painter);
  const int state = !IsEnabled() ? 3 : IsPushed() ? 2 : IsHot() ? 1 : 0;
  std::uint32_t color = GetTextColor();
  if (state == 2 && pushedTextColor_)
    color = pushedTextColor_;
  else if ((state == 1 || state == 2) && hotTextColor_)
    color = hotTextColor_;
  PaintText(painter, color, IsShowHtml());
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
      SetPushed(true);
      break;
    case detail::MouseAction::Release:
      SetPushed(false);
      if (input.inside) Activate();  // may destroy this control; nothing after it
      break;
    default:
      break;
  }
}

// ---- Edit ----

namespace {
QLineEdit* LineEditOf(const Control& control) {
  if (!control.Widget()) return nullptr;
  return control.Widget()->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
}
}  // namespace

Edit::Edit() { textPadding_ = Rect{4, 0, 4, 0}; }

void Edit::OnAttached() {
  if (!Widget() || LineEditOf(*this)) return;
  auto* line = new QLineEdit(Widget());
  line->setFrame(false);
  line->setReadOnly(readOnly_);
  line->setText(detail::ToQt(Control::GetText()));
  line->setFont(detail::FontFor(GetManager(), GetFontId()));
  line->setEnabled(IsEnabled());
  QPalette palette = line->palette();
  palette.setColor(QPalette::Base, Qt::transparent);
  palette.setColor(QPalette::Text, detail::ToQColor(GetTextColor() ? GetTextColor() : 0xFF333333u));
  line->setPalette(palette);
  line->setAttribute(Qt::WA_TransparentForMouseEvents, !IsMouseEnabled());
  if (!IsMouseEnabled()) {
    line->setFocusPolicy(Qt::NoFocus);
    line->setCursor(Qt::ArrowCursor);
  }
  line->show();
}

void Edit::SetText(std::u16string text) {
  if (QLineEdit* line = LineEditOf(*this)) {
    line->setText(detail::ToQt(text));
    line->setCursorPosition(0);
  }
  Control::SetText(std::move(text));
}

std::u16string Edit::GetText() const {
  if (QLineEdit* line = LineEditOf(*this)) return detail::FromQt(line->text());
  return Control::GetText();
}

void Edit::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  if (QLineEdit* line = LineEditOf(*this)) line->setReadOnly(readOnly);
}

void Edit::SetAttribute(std::u16string_view name, std::u16string_view value) {
  if (EqualsNoCase(name, u"readonly"))
    SetReadOnly(detail::ParseBool(value));
  else if (EqualsNoCase(name, u"nativebkcolor"))
    SetBkColor(detail::ParseColor(value).value_or(0));
  else
    Control::SetAttribute(name, value);
}

void Edit::SetEnabled(bool enabled) {
  Control::SetEnabled(enabled);
  if (QLineEdit* line = LineEditOf(*this)) line->setEnabled(enabled);
}

void Edit::SetPos(Rect rect) {
  Control::SetPos(rect);
  if (QLineEdit* line = LineEditOf(*this)) {
    line->setGeometry(textPadding_.left, textPadding_.top,
                      std::max(0, rect.Width() - textPadding_.left - textPadding_.right),
                      std::max(0, rect.Height() - textPadding_.top - textPadding_.bottom));
  }
}

// ---- Progress ----

bool Progress::SetValue(int value) {
  if (value < min_ || value > max_ || value == value_) return false;
  value_ = value;
  Invalidate();
  return true;
}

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
  QRect all = painter.Bounds();
  painter.Fill(GetBkColor());
  painter.DrawImage(GetBkImage());
  const int span = std::max(1, max_ - min_);
  const int doneWidth =
      static_cast<int>(static_cast<long long>(all.width()) * (value_ - min_) / span);
  if (doneWidth <= 0) return;
  QRect done(all.left(), all.top(), doneWidth, all.height());
  painter.Raw().save();
  painter.Raw().setClipRect(done);
  if (foreColor_) painter.Raw().fillRect(done, detail::ToQColor(foreColor_));
  painter.DrawImage(GetForeImage(), all);
  painter.Raw().restore();
  if (!GetText().empty()) PaintText(painter, GetTextColor(), false);
}

// ---- LoadingSpinner ----

struct LoadingSpinner::Ticker {
  QTimer timer;
};

LoadingSpinner::LoadingSpinner() : ticker_(std::make_unique<Ticker>()) {
  QObject::connect(&ticker_->timer, &QTimer::timeout, [this] {
    frame_ = (frame_ + 1) % std::max(1, frameCount_);
    Invalidate();
  });
}

LoadingSpinner::~LoadingSpinner() { ticker_->timer.stop(); }

void LoadingSpinner::Start() { ticker_->timer.start(std::max(1, interval_)); }

void LoadingSpinner::Stop() { ticker_->timer.stop(); }

bool LoadingSpinner::IsRunning() const { return ticker_->timer.isActive(); }

void LoadingSpinner::SetAttribute(std::u16string_view name, std::u16string_view value) {
  if (EqualsNoCase(name, u"image"))
    image_ = value;
  else if (EqualsNoCase(name, u"framecount"))
    frameCount_ = std::max(1, detail::ParseInt(value, 12));
  else if (EqualsNoCase(name, u"interval")) {
    interval_ = std::max(1, detail::ParseInt(value, 50));
    if (IsRunning()) Start();
  } else if (EqualsNoCase(name, u"autostart"))
    autoStart_ = detail::ParseBool(value);
  else if (EqualsNoCase(name, u"forecolor"))
    foreColor_ = detail::ParseColor(value).value_or(foreColor_);
  else
    Control::SetAttribute(name, value);
}

void LoadingSpinner::OnAttached() {
  if (autoStart_ && !IsRunning() && Widget()) Start();
}

void LoadingSpinner::Paint(detail::Painter& painter) {
  Control::Paint(painter);
  QRect box = painter.Bounds();
  const int side = std::min(box.width(), box.height());
  QRect square(box.left() + (box.width() - side) / 2, box.top() + (box.height() - side) / 2, side,
               side);
  if (!image_.empty() && GetManager()) {
    detail::Painter framePainter(painter.Raw(), GetManager(), square);
    if (framePainter.DrawStateImage(image_, frame_, frameCount_)) return;
  }
  // Drawn spinner: spokes fading behind the current one.
  QPainter& p = painter.Raw();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(square.center() + QPointF(0.5, 0.5));
  const int spokes = 12;
  const qreal outer = side / 2.0 - 2;
  const qreal inner = outer * 0.5;
  QPen pen;
  pen.setWidthF(std::max(2.0, side / 14.0));
  pen.setCapStyle(Qt::RoundCap);
  const int lead = frame_ % spokes;
  for (int i = 0; i < spokes; ++i) {
    const int age = (lead - i + spokes) % spokes;
    QColor c = detail::ToQColor(foreColor_);
    c.setAlphaF(std::max(0.15, 1.0 - age / static_cast<double>(spokes)));
    pen.setColor(c);
    p.setPen(pen);
    p.save();
    p.rotate(i * 360.0 / spokes);
    p.drawLine(QPointF(0, -inner), QPointF(0, -outer));
    p.restore();
  }
  p.restore();
}

}  // namespace kit
