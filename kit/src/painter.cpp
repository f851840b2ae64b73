#include "painter.h"

#include <algorithm>
#include <cmath>

#include "image_cache.h"
#include "kit/paint_manager.h"
#include "values.h"

namespace kit::detail {

Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (r.IsEmpty()) return Rect{};
  return r;
}

bool Contains(const Rect& r, Point p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

Rect Inflate(const Rect& r, int left, int top, int right, int bottom) {
  return Rect{r.left - left, r.top - top, r.right + right, r.bottom + bottom};
}

FontInfo FontFor(const PaintManager* manager, int fontId) {
  if (manager) {
    if (auto info = manager->GetFont(fontId)) return *info;
  }
  return FontInfo{};
}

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

Rect ToDevice(const Rect& logical, double density) {
  return Rect{static_cast<int>(std::lround(logical.left * density)),
              static_cast<int>(std::lround(logical.top * density)),
              static_cast<int>(std::lround(logical.right * density)),
              static_cast<int>(std::lround(logical.bottom * density))};
}

Rect Translated(const Rect& r, int dx, int dy) {
  return Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

}  // namespace

void DrawNinePatch(Canvas& canvas, const CachedImage& image, Rect src, const Rect& c, Rect dest,
                   double opacity) {
  const double density = image.density;
  if (c.left == 0 && c.top == 0 && c.right == 0 && c.bottom == 0) {
    canvas.DrawImage(*image.image, ToDevice(src, density), dest, opacity);
    return;
  }
  const int sl = std::min(c.left, src.Width()), sr = std::min(c.right, src.Width() - sl);
  const int st = std::min(c.top, src.Height()), sb = std::min(c.bottom, src.Height() - st);
  const int dl = std::min(sl, dest.Width()), dr = std::min(sr, dest.Width() - dl);
  const int dt = std::min(st, dest.Height()), db = std::min(sb, dest.Height() - dt);
  const int sx[4] = {src.left, src.left + sl, src.right - sr, src.right};
  const int sy[4] = {src.top, src.top + st, src.bottom - sb, src.bottom};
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
  if (ref.dest) dest = Translated(*ref.dest, dest.left, dest.top);
  DrawNinePatch(canvas_, image, src, ref.corner, dest, std::max(0, ref.fade) / 255.0);
  return true;
}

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
  canvas_.DrawText(text, rect,
                   MakeTextFormat(manager_, fontId, argb, align, html, multiline, ellipsis));
}

Rect TextBoundingRect(const PaintManager* manager, std::u16string_view text, Rect rect, int fontId,
                      int align, bool html, bool multiline) {
  Backend* backend = Backend::Get();
  if (text.empty() || !backend) return {};
  return backend->LayoutBounds(text, rect,
                               MakeTextFormat(manager, fontId, 0, align, html, multiline, false));
}

int MeasureText(const PaintManager* manager, std::u16string_view text, int fontId, bool html) {
  Backend* backend = Backend::Get();
  if (!backend) return 0;
  return backend->MeasureWidth(text, MakeTextFormat(manager, fontId, 0, 0, html, false, false));
}

int LineHeight(const PaintManager* manager, int fontId) {
  Backend* backend = Backend::Get();
  return backend ? backend->LineHeight(FontFor(manager, fontId)) : 0;
}

}  // namespace kit::detail
