#pragma once
// Drawing helpers of the controls: image strings (source part, nine-patch corners, dest, fade),
// fills, borders and text in the window's fonts.
#include <QFont>
#include <QPainter>
#include <QRect>

#include <cstdint>
#include <string_view>

#include "kit/markup.h"
#include "kit/types.h"

namespace kit {
class PaintManager;
}

namespace kit::detail {

QFont MakeFont(const FontInfo& info);
QFont FontFor(const PaintManager* manager, int fontId);
QRect ToQRect(const Rect& rect);

class Painter {
 public:
  // `bounds` is the control's rectangle in the painter's coordinates.
  Painter(QPainter& painter, PaintManager* manager, QRect bounds)
      : painter_(painter), manager_(manager), bounds_(bounds) {}

  QPainter& Raw() { return painter_; }
  PaintManager* Manager() const { return manager_; }
  QRect Bounds() const { return bounds_; }

  // Draws an image string over `dest` (the control's bounds when omitted). False when the
  // picture is missing (nothing drawn).
  bool DrawImage(std::u16string_view imageString);
  bool DrawImage(std::u16string_view imageString, QRect dest);
  // Draws part `stateIndex` of `stateCount` equal parts of a horizontal strip.
  bool DrawStateImage(std::u16string_view imageString, int stateIndex, int stateCount);
  void Fill(std::uint32_t argb, std::uint32_t argb2 = 0);
  void Border(std::uint32_t argb, int width);
  // Plain or mark-up text inside `rect` with `align` (values.h Align bits).
  void Text(std::u16string_view text, QRect rect, int fontId, std::uint32_t argb, int align,
            bool html, bool multiline, bool ellipsis);

 private:
  QPainter& painter_;
  PaintManager* manager_;
  QRect bounds_;
};

// The rectangle `text` takes when Painter::Text lays it out in `rect` (before eliding or clipping).
QRect TextBoundingRect(const PaintManager* manager, std::u16string_view text, QRect rect,
                       int fontId, int align, bool html, bool multiline);

// Width of `text` in the font (mark-up measured as rich text).
int MeasureText(const PaintManager* manager, std::u16string_view text, int fontId, bool html);

// Draws `image` (or its `source` part) into `dest` as a nine-patch with `corner` edges. `source`
// and `corner` are in logical pixels of the image (a 2x picture has twice as many device pixels).
void DrawNinePatch(QPainter& painter, const QImage& image, QRect source, const Rect& corner,
                   QRect dest);

}  // namespace kit::detail
