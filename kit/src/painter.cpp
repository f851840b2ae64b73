#include "painter.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QTextDocument>

#include "image_cache.h"
#include "kit/paint_manager.h"
#include "values.h"

namespace kit::detail {

QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

QFont MakeFont(const FontInfo& info) {
  QFont font(ToQt(info.face.empty() ? u"微软雅黑" : info.face));
  font.setPixelSize(info.size > 0 ? info.size : 13);
  font.setBold(info.bold);
  font.setUnderline(info.underline);
  font.setItalic(info.italic);
  return font;
}

QFont FontFor(const PaintManager* manager, int fontId) {
  if (manager) {
    if (auto info = manager->GetFont(fontId)) return MakeFont(*info);
  }
  return MakeFont(FontInfo{});
}

namespace {

QRectF ToImagePixels(const QImage& image, QRect logical) {
  const qreal ratio = image.devicePixelRatio();
  return QRectF(logical.x() * ratio, logical.y() * ratio, logical.width() * ratio,
                logical.height() * ratio);
}

QRect LogicalRect(const QImage& image) {
  return QRect(QPoint(0, 0), image.deviceIndependentSize().toSize());
}

qreal DevicePixelRatio(const QPainter& painter) {
  return painter.device() ? painter.device()->devicePixelRatio() : 1.0;
}

}  // namespace

void DrawNinePatch(QPainter& painter, const QImage& image, QRect src, const Rect& c, QRect dest) {
  if (c.left == 0 && c.top == 0 && c.right == 0 && c.bottom == 0) {
    painter.drawImage(QRectF(dest), image, ToImagePixels(image, src));
    return;
  }
  const int sl = std::min(c.left, src.width()), sr = std::min(c.right, src.width() - sl);
  const int st = std::min(c.top, src.height()), sb = std::min(c.bottom, src.height() - st);
  const int dl = std::min(sl, dest.width()), dr = std::min(sr, dest.width() - dl);
  const int dt = std::min(st, dest.height()), db = std::min(sb, dest.height() - dt);
  const int sx[4] = {src.left(), src.left() + sl, src.left() + src.width() - sr,
                     src.left() + src.width()};
  const int sy[4] = {src.top(), src.top() + st, src.top() + src.height() - sb,
                     src.top() + src.height()};
  const int dx[4] = {dest.left(), dest.left() + dl, dest.left() + dest.width() - dr,
                     dest.left() + dest.width()};
  const int dy[4] = {dest.top(), dest.top() + dt, dest.top() + dest.height() - db,
                     dest.top() + dest.height()};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      QRect s(sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]);
      QRect d(dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]);
      if (s.isEmpty() || d.isEmpty()) continue;
      painter.drawImage(QRectF(d), image, ToImagePixels(image, s));
    }
  }
}

bool Painter::DrawImage(std::u16string_view imageString) { return DrawImage(imageString, bounds_); }

bool Painter::DrawImage(std::u16string_view imageString, QRect dest) {
  if (imageString.empty() || !manager_) return false;
  ImageRef ref = ParseImageRef(imageString);
  if (ref.file.empty()) return false;
  const QImage& image = manager_->Images().Get(ToQt(ref.file), DevicePixelRatio(painter_));
  if (image.isNull()) return false;
  QRect src = ref.source ? ToQRect(*ref.source) : LogicalRect(image);
  src = src.intersected(LogicalRect(image));
  if (src.isEmpty()) return false;
  if (ref.dest) dest = ToQRect(*ref.dest).translated(dest.topLeft());
  const qreal opacity = painter_.opacity();
  if (ref.fade < 255) painter_.setOpacity(opacity * std::max(0, ref.fade) / 255.0);
  DrawNinePatch(painter_, image, src, ref.corner, dest);
  painter_.setOpacity(opacity);
  return true;
}

bool Painter::DrawStateImage(std::u16string_view imageString, int stateIndex, int stateCount) {
  if (imageString.empty() || !manager_ || stateCount <= 0) return false;
  ImageRef ref = ParseImageRef(imageString);
  const QImage& image = manager_->Images().Get(ToQt(ref.file), DevicePixelRatio(painter_));
  if (image.isNull()) return false;
  const QRect whole = LogicalRect(image);
  const int w = whole.width() / stateCount;
  QRect src(w * std::clamp(stateIndex, 0, stateCount - 1), 0, w, whole.height());
  QRect dest = ref.dest ? ToQRect(*ref.dest).translated(bounds_.topLeft()) : bounds_;
  DrawNinePatch(painter_, image, src, ref.corner, dest);
  return true;
}

void Painter::Fill(std::uint32_t argb, std::uint32_t argb2) {
  if ((argb >> 24) == 0 && (argb2 >> 24) == 0) return;
  if (argb2 != 0) {
    QLinearGradient gradient(bounds_.topLeft(), bounds_.bottomLeft());
    gradient.setColorAt(0, ToQColor(argb));
    gradient.setColorAt(1, ToQColor(argb2));
    painter_.fillRect(bounds_, gradient);
  } else {
    painter_.fillRect(bounds_, ToQColor(argb));
  }
}

void Painter::Border(std::uint32_t argb, int width) {
  if (width <= 0 || (argb >> 24) == 0) return;
  QPen pen(ToQColor(argb));
  pen.setWidth(width);
  painter_.setPen(pen);
  painter_.setBrush(Qt::NoBrush);
  const int half = width / 2;
  painter_.drawRect(bounds_.adjusted(half, half, -(width - half), -(width - half)));
}

static Qt::Alignment ToQtAlign(int align) {
  Qt::Alignment a;
  switch (align & kAlignHMask) {
    case kAlignCenter:
      a |= Qt::AlignHCenter;
      break;
    case kAlignRight:
      a |= Qt::AlignRight;
      break;
    default:
      a |= Qt::AlignLeft;
      break;
  }
  if (align & kAlignTop)
    a |= Qt::AlignTop;
  else if (align & kAlignBottom)
    a |= Qt::AlignBottom;
  else
    a |= Qt::AlignVCenter;
  return a;
}

void Painter::Text(std::u16string_view text, QRect rect, int fontId, std::uint32_t argb, int align,
                   bool html, bool multiline, bool ellipsis) {
  if (text.empty() || rect.isEmpty()) return;
  const QFont font = FontFor(manager_, fontId);
  const QColor color = ToQColor(argb ? argb : 0xFF000000u);
  if (html) {
    QTextDocument doc;
    doc.setDefaultFont(font);
    doc.setDocumentMargin(0);
    doc.setDefaultStyleSheet(QStringLiteral("body{color:%1;}").arg(color.name()));
    QTextOption option;
    option.setAlignment(ToQtAlign(align) & Qt::AlignHorizontal_Mask);
    option.setWrapMode(multiline ? QTextOption::WordWrap : QTextOption::NoWrap);
    doc.setDefaultTextOption(option);
    doc.setHtml(QStringLiteral("<body>") +
                ToQt(MarkupToRichText(text, manager_ ? manager_->Fonts() : FontLookup{})) +
                QStringLiteral("</body>"));
    doc.setTextWidth(rect.width());
    const qreal h = doc.size().height();
    qreal y = rect.top();
    if (!(align & kAlignTop)) {
      y = (align & kAlignBottom) ? rect.bottom() + 1 - h : rect.top() + (rect.height() - h) / 2;
    }
    painter_.save();
    painter_.setClipRect(rect);
    painter_.translate(rect.left(), y);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette.setColor(QPalette::Text, color);
    doc.documentLayout()->draw(&painter_, ctx);
    painter_.restore();
    return;
  }
  painter_.save();
  painter_.setFont(font);
  painter_.setPen(color);
  QString s = ToQt(text);
  int flags = static_cast<int>(ToQtAlign(align));
  if (multiline) flags |= Qt::TextWordWrap;
  if (ellipsis && !multiline) s = QFontMetrics(font).elidedText(s, Qt::ElideRight, rect.width());
  painter_.setClipRect(rect);
  painter_.drawText(rect, flags, s);
  painter_.restore();
}

QRect TextBoundingRect(const PaintManager* manager, std::u16string_view text, QRect rect,
                       int fontId, int align, bool html, bool multiline) {
  if (text.empty()) return {};
  const QFont font = FontFor(manager, fontId);
  if (!html) {
    int flags = static_cast<int>(ToQtAlign(align));
    if (multiline) flags |= Qt::TextWordWrap;
    return QFontMetrics(font).boundingRect(rect, flags, ToQt(text));
  }
  QTextDocument doc;
  doc.setDefaultFont(font);
  doc.setDocumentMargin(0);
  QTextOption option;
  option.setWrapMode(multiline ? QTextOption::WordWrap : QTextOption::NoWrap);
  doc.setDefaultTextOption(option);
  doc.setHtml(ToQt(MarkupToRichText(text, manager ? manager->Fonts() : FontLookup{})));
  if (multiline) doc.setTextWidth(rect.width());
  const int w = static_cast<int>(std::ceil(multiline ? doc.size().width() : doc.idealWidth()));
  const int h = static_cast<int>(std::ceil(doc.size().height()));
  int x = rect.left();
  if ((align & kAlignHMask) == kAlignCenter) x = rect.left() + (rect.width() - w) / 2;
  if ((align & kAlignHMask) == kAlignRight) x = rect.right() + 1 - w;
  int y = rect.top() + (rect.height() - h) / 2;
  if (align & kAlignTop) y = rect.top();
  if (align & kAlignBottom) y = rect.bottom() + 1 - h;
  return QRect(x, y, w, h);
}

int MeasureText(const PaintManager* manager, std::u16string_view text, int fontId, bool html) {
  const QFont font = FontFor(manager, fontId);
  if (html) {
    QTextDocument doc;
    doc.setDefaultFont(font);
    doc.setDocumentMargin(0);
    doc.setHtml(ToQt(MarkupToRichText(text, manager ? manager->Fonts() : FontLookup{})));
    return static_cast<int>(std::ceil(doc.idealWidth()));
  }
  return QFontMetrics(font).horizontalAdvance(ToQt(text));
}

}  // namespace kit::detail
