/*
 * Draws images, fills, borders and text for a control, and measures text by the same rules. An
 * image string is parsed, its picture fetched from the manager's cache, and the result drawn
 * through DrawNinePatch. Drawing and measuring text both go through MakeTextFormat, so they agree
 * on font and mark-up. A missing manager is allowed: images are then not drawn, text gets a
 * default font, and measurements come out empty or zero.
 */
#include "painter.h"

#include <algorithm>
#include <cmath>

#include "image_cache.h"
#include "kit/paint_manager.h"
#include "text_placement.h"
#include "values.h"

namespace kit::detail {

FontInfo FontFor(const PaintManager* manager, int fontId) {
  if (manager) {
    if (auto info = manager->GetFont(fontId)) return *info;
  }
  return FontInfo{};
}

// A colour of 0 means none was given and becomes opaque black, so measuring code can pass 0. The
// font lookup is filled in only for mark-up text, which may name fonts by id.
TextFormat MakeTextFormat(const PaintManager* manager, int fontId, std::uint32_t argb, int align,
                          bool html, bool multiline, bool ellipsis) {
  TextFormat format;
  format.font = FontFor(manager, fontId);
  format.color = argb ? argb : 0xFF000000u;
  format.align = align;
  format.markup = html;
  format.multiline = multiline;
  format.ellipsis = ellipsis;
  if (html) format.fonts = manager ? manager->Fonts() : FontLookup{};
  return format;
}

namespace {

// Rounds edges, not widths, so neighbouring pieces share a pixel edge without gap or overlap: at
// density 1.5 an edge at 3 becomes 5 for both.
Rect ToDevice(const Rect& logical, double density) {
  return Rect{static_cast<int>(std::lround(logical.left * density)),
              static_cast<int>(std::lround(logical.top * density)),
              static_cast<int>(std::lround(logical.right * density)),
              static_cast<int>(std::lround(logical.bottom * density))};
}

}  // namespace

// Cuts the image into three by three pieces: corners keep their size where dest has room, edges
// stretch in one direction, the middle in both. Only source rectangles are scaled by density; dest
// stays logical.
void DrawNinePatch(Canvas& canvas, const CachedImage& image, Rect src, const Rect& c, Rect dest,
                   double opacity) {
  const double density = image.density;
  if (c.left == 0 && c.top == 0 && c.right == 0 && c.bottom == 0) {
    canvas.DrawImage(*image.image, ToDevice(src, density), dest, opacity);
    return;
  }
  // The left corner takes its width first and the right one gets what is left, so they cannot
  // overlap: a source 10 wide with corners of 8 gives 8 and 2. The destination is shared out the
  // same way below.
  const int sl = std::min(c.left, src.Width()), sr = std::min(c.right, src.Width() - sl);
  const int st = std::min(c.top, src.Height()), sb = std::min(c.bottom, src.Height() - st);
  const int dl = std::min(sl, dest.Width()), dr = std::min(sr, dest.Width() - dl);
  const int dt = std::min(st, dest.Height()), db = std::min(sb, dest.Height() - dt);
  const int sx[4] = {src.left, src.left + sl, src.right - sr, src.right};
  const int sy[4] = {src.top, src.top + st, src.bottom - sb, src.bottom};
  // Four cuts bound three columns. A dest from 0 to 100 with corners of 8 is cut at 0, 8, 92 and
  // 100.
  const int dx[4] = {dest.left, dest.left + dl, dest.right - dr, dest.right};
  const int dy[4] = {dest.top, dest.top + dt, dest.bottom - db, dest.bottom};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      const Rect s{sx[col], sy[row], sx[col + 1], sy[row + 1]};
      const Rect d{dx[col], dy[row], dx[col + 1], dy[row + 1]};
      if (s.IsEmpty() || d.IsEmpty()) continue;
      canvas.DrawImage(*image.image, ToDevice(s, density), d, opacity);
    }
  }
}

bool Painter::DrawImage(std::u16string_view imageString) { return DrawImage(imageString, bounds_); }

// Returns false when nothing was drawn: no manager, no file name, no picture, or a source area
// wholly outside the picture.
bool Painter::DrawImage(std::u16string_view imageString, Rect dest) {
  if (imageString.empty() || !manager_) return false;
  ImageRef ref = ParseImageRef(imageString);
  if (ref.file.empty()) return false;
  const CachedImage& image = manager_->Images().Get(ref.file, canvas_.DevicePixelRatio());
  if (!image) return false;
  const Size size = image.LogicalSize();
  const Rect whole{0, 0, size.cx, size.cy};
  const Rect src = Intersect(ref.source ? *ref.source : whole, whole);
  if (src.IsEmpty()) return false;
  // A destination in the image string is relative to the top left corner of the rectangle passed
  // in.
  if (ref.dest) dest = Translated(*ref.dest, dest.left, dest.top);
  // Fade runs from 0, invisible, to 255, opaque; 128 gives about 0.5, and negative values count as
  // 0.
  DrawNinePatch(canvas_, image, src, ref.corner, dest, std::max(0, ref.fade) / 255.0);
  return true;
}

// The states lie side by side in one picture: 90 wide with three states, state 1 takes 30 to 60.
// An index out of range is moved to the nearest state.
bool Painter::DrawStateImage(std::u16string_view imageString, int stateIndex, int stateCount) {
  if (imageString.empty() || !manager_ || stateCount <= 0) return false;
  ImageRef ref = ParseImageRef(imageString);
  const CachedImage& image = manager_->Images().Get(ref.file, canvas_.DevicePixelRatio());
  if (!image) return false;
  const Size whole = image.LogicalSize();
  const int w = whole.cx / stateCount;
  const int left = w * std::clamp(stateIndex, 0, stateCount - 1);
  const Rect src{left, 0, left + w, whole.cy};
  const Rect dest = ref.dest ? Translated(*ref.dest, bounds_.left, bounds_.top) : bounds_;
  DrawNinePatch(canvas_, image, src, ref.corner, dest, 1.0);
  return true;
}

void Painter::Fill(std::uint32_t argb, std::uint32_t argb2) {
  // Skipped only if both colours have zero alpha; a gradient from or to a transparent colour is
  // still drawn.
  if ((argb >> 24) == 0 && (argb2 >> 24) == 0) return;
  if (argb2 != 0)
    canvas_.FillVerticalGradient(bounds_, argb, argb2);
  else
    canvas_.FillRect(bounds_, argb);
}

void Painter::Border(std::uint32_t argb, int width) {
  if (width <= 0 || (argb >> 24) == 0) return;
  canvas_.StrokeRect(bounds_, argb, width);
}

void Painter::Text(std::u16string_view text, Rect rect, int fontId, std::uint32_t argb, int align,
                   bool html, bool multiline, bool ellipsis) {
  if (text.empty() || rect.IsEmpty()) return;
  DrawTextIn(canvas_, EngineOf(manager_), text, rect,
             MakeTextFormat(manager_, fontId, argb, align, html, multiline, ellipsis));
}

void DrawTextIn(Canvas& canvas, TextEngine* engine, std::u16string_view text, const Rect& box,
                const TextFormat& format) {
  if (text.empty() || box.IsEmpty()) return;
  // Without an engine (no window, no application) there is nothing to measure: from the top.
  const double height = engine ? engine->Measure(text, box.Width(), format).height : 0;
  // Without an engine the height is unknown, so the vertical alignment cannot be applied.
  const double top = engine ? TextTop(box, height, format.align) : box.top;
  canvas.DrawText(text, box.left, top, box.Width(), box, format);
}

// The manager's services double as the text engine. The result can be null, so callers test it
// before measuring.
TextEngine* EngineOf(const PaintManager* manager) {
  return manager ? manager->Services() : nullptr;
}

// Measures at the width of rect, so wrapped text gets the height it has when drawn there.
Rect TextBoundingRect(const PaintManager* manager, std::u16string_view text, Rect rect, int fontId,
                      int align, bool html, bool multiline) {
  TextEngine* engine = EngineOf(manager);
  if (text.empty() || !engine) return {};
  const TextFormat format = MakeTextFormat(manager, fontId, 0, align, html, multiline, false);
  return TextRect(rect, engine->Measure(text, rect.Width(), format), align);
}

// Width of the text on a single line. MenuWnd uses it to fit the menu to its items.
int MeasureText(const PaintManager* manager, std::u16string_view text, int fontId, bool html) {
  TextEngine* engine = EngineOf(manager);
  if (!engine) return 0;
  return engine->MeasureWidth(text, MakeTextFormat(manager, fontId, 0, 0, html, false, false));
}

int LineHeight(const PaintManager* manager, int fontId) {
  TextEngine* engine = EngineOf(manager);
  return engine ? engine->LineHeight(FontFor(manager, fontId)) : 0;
}

}  // namespace kit::detail
