#include "paint_kit.h"

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace skin::art {

QImage Canvas(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

QImage HorizontalStrip(int cellWidth, int cellHeight, int cells,
                       const std::function<void(QPainter&, int cell)>& paintCell) {
  QImage image = Canvas(cellWidth * cells, cellHeight);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  for (int cell = 0; cell < cells; ++cell) {
    painter.save();
    painter.translate(cell * cellWidth, 0);
    painter.setClipRect(0, 0, cellWidth, cellHeight);
    paintCell(painter, cell);
    painter.restore();
  }
  return image;
}

namespace {

// Signed distance from (x, y) to a rounded rectangle; negative inside.
double RoundedRectDistance(double x, double y, double left, double top, double right, double bottom,
                           double radius) {
  const double cx = (left + right) / 2.0;
  const double cy = (top + bottom) / 2.0;
  const double halfW = (right - left) / 2.0 - radius;
  const double halfH = (bottom - top) / 2.0 - radius;
  const double qx = std::abs(x - cx) - halfW;
  const double qy = std::abs(y - cy) - halfH;
  const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  const double inside = std::min(std::max(qx, qy), 0.0);
  return outside + inside - radius;
}

}  // namespace

QImage ShadowFrame(int size, int spread, int radius, int maxAlpha, QColor fill) {
  QImage image = Canvas(size, size);
  const double inner0 = spread;
  const double inner1 = size - spread;
  for (int y = 0; y < size; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size; ++x) {
      // The shadow is offset a little downwards, as if lit from above.
      const double d = RoundedRectDistance(x + 0.5, y + 0.5 - spread * 0.12, inner0, inner0, inner1,
                                           inner1, radius);
      if (d <= 0) {
        continue;
      }
      const double t = std::clamp(1.0 - d / (spread * 0.95), 0.0, 1.0);
      const int alpha = static_cast<int>(std::lround(maxAlpha * t * t * t));
      line[x] = qPremultiply(qRgba(0x20, 0x28, 0x38, alpha));
    }
  }
  if (fill.isValid()) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(inner0, inner0, inner1 - inner0, inner1 - inner0), radius,
                            radius);
  }
  return image;
}

QFont UiFont(int pixelSize, bool bold) {
  QFont font(QStringLiteral("WenQuanYi Micro Hei"));
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

bool Save(const QImage& image, const QString& root, const QString& relativePath) {
  const QString path = QDir(root).filePath(relativePath);
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
    std::fprintf(stderr, "cannot create the folder of %s\n", qPrintable(path));
    return false;
  }
  QImageWriter writer(path);
  if (relativePath.endsWith(QStringLiteral(".jpg"))) {
    writer.setFormat("jpeg");
    writer.setQuality(82);
    writer.setOptimizedWrite(true);
    writer.setProgressiveScanWrite(false);
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32))) {
      std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
      return false;
    }
    return true;
  }
  writer.setFormat("png");
  writer.setQuality(0);  // for PNG the quality picks the zlib level: 0 = smallest file
  if (!writer.write(image)) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
    return false;
  }
  return true;
}

}  // namespace skin::art
