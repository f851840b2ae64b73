#pragma once
// Drawing helpers of the controls over the backend's canvas: image strings (source part,
// nine-patch corners, dest, fade), fills, borders and text in the window's fonts.
#include <cstdint>
#include <string_view>

#include "backend.h"
#include "geometry.h"
#include "kit/markup.h"
#include "kit/types.h"

namespace kit {
class PaintManager;
}

namespace kit::detail {

struct CachedImage;

// The font `fontId` of the window (its default font for -1 or an unknown id).
FontInfo FontFor(const PaintManager* manager, int fontId);
TextFormat MakeTextFormat(const PaintManager* manager, int fontId, std::uint32_t argb, int align,
                          bool html, bool multiline, bool ellipsis);

class Painter {
 public:
  // `bounds` is the control's rectangle in the canvas's (the window's) coordinates.
  Painter(Canvas& canvas, PaintManager* manager, Rect bounds)
      : canvas_(canvas), manager_(manager), bounds_(bounds) {}

  Canvas& Raw() { return canvas_; }
  PaintManager* Manager() const { return manager_; }
  Rect Bounds() const { return bounds_; }

  // Draws an image string over `dest` (the control's bounds when omitted). False when the
  // picture is missing (nothing drawn).
  bool DrawImage(std::u16string_view imageString);
  bool DrawImage(std::u16string_view imageString, Rect dest);
  // Draws part `stateIndex` of `stateCount` equal parts of a horizontal strip.
  bool DrawStateImage(std::u16string_view imageString, int stateIndex, int stateCount);
  void Fill(std::uint32_t argb, std::uint32_t argb2 = 0);
  void Border(std::uint32_t argb, int width);
  // Plain or mark-up text inside `rect` with `align` (values.h Align bits).
  void Text(std::u16string_view text, Rect rect, int fontId, std::uint32_t argb, int align,
            bool html, bool multiline, bool ellipsis);

 private:
  Canvas& canvas_;
  PaintManager* manager_;
  Rect bounds_;
};

// Draws `text` in `box` by `format` (its alignment included), measured by `engine`.
void DrawTextIn(Canvas& canvas, TextEngine* engine, std::u16string_view text, const Rect& box,
                const TextFormat& format);

// The engine the controls of `manager`'s window measure with; null without one.
TextEngine* EngineOf(const PaintManager* manager);

// The rectangle `text` takes when Painter::Text lays it out in `rect` (before eliding or clipping).
Rect TextBoundingRect(const PaintManager* manager, std::u16string_view text, Rect rect, int fontId,
                      int align, bool html, bool multiline);

// Width of `text` in the font (mark-up measured as rich text).
int MeasureText(const PaintManager* manager, std::u16string_view text, int fontId, bool html);
int LineHeight(const PaintManager* manager, int fontId);

// Draws `image` (or its `source` part) into `dest` as a nine-patch with `corner` edges. `source`
// and `corner` are in logical pixels of the image (a 2x picture has twice as many device pixels).
void DrawNinePatch(Canvas& canvas, const CachedImage& image, Rect source, const Rect& corner,
                   Rect dest, double opacity);

}  // namespace kit::detail
