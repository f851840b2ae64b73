/*
 * Creates images at the current scale, paints strips and shadows onto them, and writes them as PNG
 * or JPEG files. The scale is one process-wide value read by the canvases, the shadow and the
 * writer, so it has to be set before a picture is painted and stay unchanged until that picture is
 * saved; otherwise the pixels and the @ suffix disagree. Painter code works in logical units
 * because each canvas carries the scale as its device pixel ratio. The shadow loop is the
 * exception: it writes device pixels directly.
 */
#include "paint_kit.h"

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace skin::art {

namespace {
int g_scale = 1;
}  // namespace

// Values below 1 are raised to 1, which keeps canvas sizes positive and the 1.0 / g_scale in
// ShadowFrame finite.
void SetScale(int scale) { g_scale = std::max(1, scale); }
int Scale() { return g_scale; }

QImage Canvas(int width, int height) {
  QImage image(width * g_scale, height * g_scale, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(g_scale);
  // A new QImage holds uninitialised memory. ShadowFrame skips pixels and relies on this clear to
  // leave them transparent.
  image.fill(Qt::transparent);
  return image;
}

// The pixels start uninitialised, so the caller has to cover the whole area before anything else,
// as the slides do with Sky.
QImage OpaqueCanvas(int width, int height) {
  QImage image(width * g_scale, height * g_scale, QImage::Format_RGB32);
  image.setDevicePixelRatio(g_scale);
  return image;
}

QImage HorizontalStrip(int cellWidth, int cellHeight, int cells,
                       const std::function<void(QPainter&, int cell)>& paintCell) {
  QImage image = Canvas(cellWidth * cells, cellHeight);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  for (int cell = 0; cell < cells; ++cell) {
    // save and restore undo the offset, the clip and whatever paintCell changed, so offsets do not
    // add up from cell to cell. With 20-pixel cells, cell 2 starts at x = 40.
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
  // Shrinks the rectangle by the radius, measures to that core and takes the radius off at the
  // end. For a 0..10 square with radius 2 and the point (13, 5): qx = 8 - 3 = 5, qy = -3, so the
  // distance is 5 - 2 = 3.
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
  // The falloff is computed per device pixel, measured in logical units.
  const double unit = 1.0 / g_scale;
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // The shadow is offset a little downwards, as if lit from above.
      const double d = RoundedRectDistance((x + 0.5) * unit, (y + 0.5) * unit - spread * 0.12,
                                           inner0, inner0, inner1, inner1, radius);
      if (d <= 0) {
        continue;
      }
      // Falls from 1 at the edge to 0 just before the image border, and the cube makes it fade
      // softly. With spread 20, maxAlpha 80 and d = 9.5, t is 0.5 and alpha is 10.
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
  QString scaledPath = relativePath;
  if (g_scale != 1) {
    const qsizetype dot = scaledPath.lastIndexOf(QLatin1Char('.'));
    scaledPath.insert(dot < 0 ? scaledPath.size() : dot, QStringLiteral("@%1x").arg(g_scale));
  }
  const QString path = QDir(root).filePath(scaledPath);
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
    std::fprintf(stderr, "cannot create the folder of %s\n", qPrintable(path));
    return false;
  }
  QImageWriter writer(path);
  // The match is case-sensitive, and every other ending is written as PNG.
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
