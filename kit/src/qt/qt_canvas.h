#pragma once
// The canvas and text engine of the Qt backend: QPainter for drawing, QTextDocument for the
// kit's mark-up (converted to rich text), QFontMetrics for plain text.
#include <QImage>
#include <QPainter>

#include "backend.h"

namespace kit::detail {

class QtImage : public Image {
 public:
  explicit QtImage(QImage image) : image_(std::move(image)) {}
  Size PixelSize() const override { return Size{image_.width(), image_.height()}; }
  const QImage& Get() const { return image_; }

 private:
  QImage image_;
};

class QtCanvas : public Canvas {
 public:
  // Draws with `painter` (which stays the caller's).
  explicit QtCanvas(QPainter& painter);
  double DevicePixelRatio() const override;
  void Save() override { painter_.save(); }
  void Restore() override { painter_.restore(); }
  void Scale(double factor) override { painter_.scale(factor, factor); }
  void ClipRect(const Rect& rect) override;
  void ClipRoundRect(const Rect& rect, Size radius) override;
  void SetSmoothEdges(bool on) override { painter_.setRenderHint(QPainter::Antialiasing, on); }
  void FillRect(const Rect& rect, std::uint32_t argb) override;
  void FillVerticalGradient(const Rect& rect, std::uint32_t top, std::uint32_t bottom) override;
  void FillRoundRect(const Rect& rect, Size radius, std::uint32_t argb) override;
  void StrokeRect(const Rect& rect, std::uint32_t argb, int width) override;
  void DrawLine(double x1, double y1, double x2, double y2, std::uint32_t argb, double width,
                bool roundCaps) override;
  void FillPolygon(const std::vector<Point>& points, std::uint32_t argb) override;
  void DrawImage(const Image& image, const Rect& source, const Rect& dest, double opacity) override;
  void DrawText(std::u16string_view text, double x, double y, int width, const Rect& clip,
                const TextFormat& format) override;

 private:
  QPainter& painter_;
};

// The text engine's side of the backend.
int QtMeasureWidth(std::u16string_view text, const TextFormat& format);
TextExtent QtMeasure(std::u16string_view text, int width, const TextFormat& format);
int QtLineHeight(const FontInfo& font);
std::vector<int> QtCaretStops(std::u16string_view text, const FontInfo& font);

}  // namespace kit::detail
