/*
 * Draws for the kit on a borrowed QPainter and measures text with the same fonts, flags and
 * mark-up conversion that it draws with. Drawing and measuring both go through ToQFont and then
 * split in two: plain text uses PlainFlags and PlainText, while mark-up is set up by LoadMarkup
 * and laid out by a temporary QTextDocument. The pairs must change together, or a measured extent
 * stops matching what DrawText paints. Clip, opacity and hints live in the painter, so methods
 * that change more than they mean to leave behind put the state back before returning.
 */
#include "qt_canvas.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QPainterPath>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>

#include "qt_convert.h"
#include "values.h"

namespace kit::detail {

// Sizes are in pixels, not points. QFont needs a pixel size above zero, so zero or a negative size
// becomes 13.
QFont ToQFont(const FontInfo& info) {
  QFont font(ToQt(info.face.empty() ? u"微软雅黑" : info.face));
  font.setPixelSize(info.size > 0 ? info.size : 13);
  font.setBold(info.bold);
  font.setUnderline(info.underline);
  font.setItalic(info.italic);
  return font;
}

namespace {

// The line alignment within the layout's width; the block's place in its box is the kit's.
Qt::Alignment LineAlign(int align) {
  // Only the horizontal bits count here; whatever is neither centre nor right falls back to left.
  switch (align & kAlignHMask) {
    case kAlignCenter:
      return Qt::AlignHCenter;
    case kAlignRight:
      return Qt::AlignRight;
    default:
      return Qt::AlignLeft;
  }
}

// Taller than any text the kit lays out: the height of a layout box that never cuts a line.
constexpr qreal kTall = 1 << 20;

// Plain text as it is laid out: the flags, and the text cut with "…" where it must fit.
int PlainFlags(const TextFormat& format) {
  // TextDontClip leaves the cutting to the clip that DrawText sets, so glyph parts reaching past
  // the layout box still show.
  int flags = static_cast<int>(LineAlign(format.align) | Qt::AlignTop) | Qt::TextDontClip;
  if (format.multiline) flags |= Qt::TextWordWrap;
  return flags;
}

QString PlainText(std::u16string_view text, int width, const TextFormat& format,
                  const QFont& font) {
  QString s = ToQt(text);
  // Only unwrapped text is elided; wrapped text keeps its full length and grows downwards instead.
  if (format.ellipsis && !format.multiline)
    s = QFontMetrics(font).elidedText(s, Qt::ElideRight, width);
  return s;
}

// The mark-up as a rich-text document in the format's font.
void LoadMarkup(QTextDocument& doc, std::u16string_view text, const TextFormat& format, bool wrap) {
  // Only fonts and options are set here. Each caller passes the converted mark-up to setHtml
  // afterwards, so the text is laid out with these defaults.
  doc.setDefaultFont(ToQFont(format.font));
  // A QTextDocument has a margin by default, which would shift drawn mark-up away from x and y and
  // add to its measured size.
  doc.setDocumentMargin(0);
  QTextOption option;
  option.setAlignment(LineAlign(format.align));
  option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
  doc.setDefaultTextOption(option);
}

}  // namespace

// The canvas keeps a reference, so the painter must outlive it. Both hints stay set on the
// caller's painter afterwards.
QtCanvas::QtCanvas(QPainter& painter) : painter_(painter) {
  painter_.setRenderHint(QPainter::SmoothPixmapTransform);
  painter_.setRenderHint(QPainter::TextAntialiasing);
}

double QtCanvas::DevicePixelRatio() const {
  return painter_.device() ? painter_.device()->devicePixelRatio() : 1.0;
}

// Clips intersect, so a call can only narrow the drawable area. Widening it again takes a Restore
// to a state saved before the clip.
void QtCanvas::ClipRect(const Rect& rect) {
  painter_.setClipRect(ToQRect(rect), Qt::IntersectClip);
}

void QtCanvas::ClipRoundRect(const Rect& rect, Size radius) {
  QPainterPath path;
  path.addRoundedRect(QRectF(ToQRect(rect)), radius.cx, radius.cy);
  // A smooth edge for the clip, without turning smoothing on for what is drawn inside it.
  const bool smooth = painter_.testRenderHint(QPainter::Antialiasing);
  painter_.setRenderHint(QPainter::Antialiasing);
  painter_.setClipPath(path, Qt::IntersectClip);
  painter_.setRenderHint(QPainter::Antialiasing, smooth);
}

void QtCanvas::FillRect(const Rect& rect, std::uint32_t argb) {
  painter_.fillRect(ToQRect(rect), ToQColor(argb));
}

void QtCanvas::FillVerticalGradient(const Rect& rect, std::uint32_t top, std::uint32_t bottom) {
  const QRect r = ToQRect(rect);
  // QRect's bottom is its last row, not the one after: for top 0 and height 10 the gradient runs
  // from y 0 to y 9.
  QLinearGradient gradient(r.topLeft(), r.bottomLeft());
  gradient.setColorAt(0, ToQColor(top));
  gradient.setColorAt(1, ToQColor(bottom));
  painter_.fillRect(r, gradient);
}

void QtCanvas::FillRoundRect(const Rect& rect, Size radius, std::uint32_t argb) {
  painter_.save();
  painter_.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(ToQRect(rect)), radius.cx, radius.cy);
  painter_.fillPath(path, ToQColor(argb));
  painter_.restore();
}

void QtCanvas::StrokeRect(const Rect& rect, std::uint32_t argb, int width) {
  if (width <= 0) return;
  painter_.save();
  QPen pen(ToQColor(argb));
  pen.setWidth(width);
  painter_.setPen(pen);
  painter_.setBrush(Qt::NoBrush);
  // The pen is centred on the path, so the rectangle is pulled in to keep the stroke inside
  // `rect`. With width 3, half is 1: left and top move in by 1, right and bottom by 2. The extra
  // pixel on an odd width makes up for Qt drawing the right and bottom edges at left + width and
  // top + height.
  const int half = width / 2;
  painter_.drawRect(ToQRect(rect).adjusted(half, half, -(width - half), -(width - half)));
  painter_.restore();
}

// Always smoothed, whatever SetSmoothEdges last chose. Flat caps stop at the end points, while
// round caps reach half the width beyond them: 2 pixels for a width of 4.
void QtCanvas::DrawLine(double x1, double y1, double x2, double y2, std::uint32_t argb,
                        double width, bool roundCaps) {
  painter_.save();
  painter_.setRenderHint(QPainter::Antialiasing);
  QPen pen(ToQColor(argb));
  pen.setWidthF(width);
  pen.setCapStyle(roundCaps ? Qt::RoundCap : Qt::FlatCap);
  painter_.setPen(pen);
  painter_.drawLine(QPointF(x1, y1), QPointF(x2, y2));
  painter_.restore();
}

// Unlike the round shapes, this follows the current SetSmoothEdges setting. Self-crossing outlines
// are filled by Qt's default odd-even rule, and without a pen the fill gets no outline.
void QtCanvas::FillPolygon(const std::vector<Point>& points, std::uint32_t argb) {
  QPolygon polygon;
  for (const Point& p : points) polygon << QPoint(p.x, p.y);
  painter_.save();
  painter_.setBrush(ToQColor(argb));
  painter_.setPen(Qt::NoPen);
  painter_.drawPolygon(polygon);
  painter_.restore();
}

void QtCanvas::DrawImage(const Image& image, const Rect& source, const Rect& dest, double opacity) {
  // The cast is unchecked, so the image must be a QtImage.
  const QImage& picture = static_cast<const QtImage&>(image).Get();
  const qreal before = painter_.opacity();
  // The opacity multiplies the painter's own: 0.5 drawn under an existing 0.5 gives 0.25. Negative
  // values count as 0, and values of 1 or more change nothing.
  if (opacity < 1.0) painter_.setOpacity(before * std::max(0.0, opacity));
  painter_.drawImage(QRectF(ToQRect(dest)), picture, QRectF(ToQRect(source)));
  painter_.setOpacity(before);
}

void QtCanvas::DrawText(std::u16string_view text, double x, double y, int width, const Rect& clip,
                        const TextFormat& format) {
  if (text.empty() || width <= 0 || clip.IsEmpty()) return;
  // A colour of 0 means "not set" and becomes opaque black.
  const QColor color = ToQColor(format.color ? format.color : 0xFF000000u);
  painter_.save();
  painter_.setClipRect(ToQRect(clip), Qt::IntersectClip);
  if (format.markup) {
    QTextDocument doc;
    LoadMarkup(doc, text, format, format.multiline);
    // The style sheet has to be in place before setHtml, because it applies only to HTML set after
    // it.
    doc.setDefaultStyleSheet(QStringLiteral("body{color:%1;}").arg(color.name()));
    doc.setHtml(QStringLiteral("<body>") + ToQt(MarkupToRichText(text, format.fonts)) +
                QStringLiteral("</body>"));
    doc.setTextWidth(width);
    // The document draws itself from its own origin, so the painter is moved instead; the clip was
    // set before this and stays where it was.
    painter_.translate(x, y);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette.setColor(QPalette::Text, color);
    doc.documentLayout()->draw(&painter_, ctx);
    painter_.restore();
    return;
  }
  const QFont font = ToQFont(format.font);
  painter_.setFont(font);
  painter_.setPen(color);
  painter_.drawText(QRectF(x, y, width, kTall), PlainFlags(format),
                    PlainText(text, width, format, font));
  painter_.restore();
}

// The width of the text without wrapping. Mark-up widths are rounded up, so 40.2 gives 41 and a
// box of that width still holds the text.
int QtMeasureWidth(std::u16string_view text, const TextFormat& format) {
  if (format.markup) {
    QTextDocument doc;
    LoadMarkup(doc, text, format, false);
    doc.setHtml(ToQt(MarkupToRichText(text, format.fonts)));
    return static_cast<int>(std::ceil(doc.idealWidth()));
  }
  return QFontMetrics(ToQFont(format.font)).horizontalAdvance(ToQt(text));
}

TextExtent QtMeasure(std::u16string_view text, int width, const TextFormat& format) {
  if (text.empty() || width <= 0) return {};
  if (!format.markup) {
    const QFont font = ToQFont(format.font);
    const QRectF r = QFontMetricsF(font).boundingRect(
        QRectF(0, 0, width, kTall), PlainFlags(format), PlainText(text, width, format, font));
    return TextExtent{r.left(), r.width(), r.height()};
  }
  QTextDocument doc;
  LoadMarkup(doc, text, format, format.multiline);
  doc.setHtml(ToQt(MarkupToRichText(text, format.fonts)));
  doc.setTextWidth(width);
  // Wrapped mark-up reports the document's whole width, unwrapped mark-up only what its longest
  // line needs.
  const qreal w = format.multiline ? doc.size().width() : doc.idealWidth();
  qreal left = 0;
  // The left offset is worked out from the free space: in a width of 200, text 50 wide starts at
  // 75 when centred and at 150 when right-aligned.
  if ((format.align & kAlignHMask) == kAlignCenter) left = (width - w) / 2;
  if ((format.align & kAlignHMask) == kAlignRight) left = width - w;
  return TextExtent{left, w, doc.size().height()};
}

int QtLineHeight(const FontInfo& font) { return QFontMetrics(ToQFont(font)).height(); }

std::vector<int> QtCaretStops(std::u16string_view text, const FontInfo& font) {
  // The line is given no width, so endLayout puts the whole text on it without wrapping.
  QTextLayout layout(ToQt(text), ToQFont(font));
  layout.beginLayout();
  QTextLine line = layout.createLine();
  layout.endLayout();
  std::vector<int> stops;
  stops.reserve(text.size() + 1);
  // The loop runs one past the last character to include the caret position after it: "abc" gives
  // four stops, and empty text gives one. Indices count UTF-16 units, as the view does.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    stops.push_back(
        line.isValid() ? static_cast<int>(std::lround(line.cursorToX(static_cast<int>(i)))) : 0);
  }
  return stops;
}

}  // namespace kit::detail
