/*
 * Turns encoded pictures into premultiplied BGRA memory, and drawing calls into Direct2D calls on
 * a window's render target. Pixels from DecodeWithWic become target bitmaps in BitmapCache the
 * first time a part is drawn, and DrawImage reuses them afterwards. The canvas mirrors the
 * target's clip stack in clips_, because Direct2D wants each push undone by its matching pop in
 * reverse order. Drawing must happen between the caller's BeginDraw and EndDraw, with the canvas
 * destroyed before EndDraw.
 */
#include "win32_canvas.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "win32_graphics.h"
#include "win32_text.h"

namespace kit::detail {
namespace {

std::uint64_t NextImageId() {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

// The cache keeps at most this many bitmaps per render target; past it, it starts over (the
// pictures of one window are far fewer).
constexpr std::size_t kMaxCachedBitmaps = 4096;

}  // namespace

// The pixel buffer must hold width * 4 * height bytes: BitmapCache::Get copies rows out of it with
// no length check of its own.
Win32Image::Win32Image(Size size, std::vector<std::uint8_t> pixels)
    : size_(size), pixels_(std::move(pixels)), id_(NextImageId()) {}

std::shared_ptr<Win32Image> DecodeWithWic(std::string_view bytes,
                                          std::optional<std::uint32_t> background) {
  IWICImagingFactory* wic = Gfx().wic.Get();
  // The size limit keeps the cast to DWORD below exact.
  if (!wic || bytes.empty() || bytes.size() > 0x7FFFFFFF) return nullptr;
  ComPtr<IWICStream> stream;
  // The stream reads the caller's bytes in place, without copying them. That holds because the
  // pixels are copied out before this function returns and releases the stream.
  if (FAILED(wic->CreateStream(stream.Put())) ||
      FAILED(stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())),
                                          static_cast<DWORD>(bytes.size()))))
    return nullptr;
  ComPtr<IWICBitmapDecoder> decoder;
  if (FAILED(wic->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                          decoder.Put())))
    return nullptr;
  ComPtr<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(0, frame.Put()))) return nullptr;
  ComPtr<IWICFormatConverter> converter;
  // Whatever the file's own format, the frame is converted to the layout BitmapCache::Get declares
  // for its bitmaps, so rows can be uploaded unchanged.
  if (FAILED(wic->CreateFormatConverter(converter.Put())) ||
      FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA,
                                   WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom)))
    return nullptr;
  UINT width = 0, height = 0;
  // The limit also keeps the UINT arithmetic below from overflowing: at 16384 x 16384 the stride
  // is 65536 and the buffer 2^30 bytes.
  if (FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0 || width > 16384 ||
      height > 16384)
    return nullptr;
  const UINT stride = width * 4;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride) * height);
  if (FAILED(
          converter->CopyPixels(nullptr, stride, static_cast<UINT>(pixels.size()), pixels.data())))
    return nullptr;
  // The colour is 0xAARRGGBB and is unpacked lowest byte first, giving the pixels' own order:
  // blue, green, red, alpha.
  if (background) {
    // Laid over the background: premultiplied, so out = src + bg * (1 - alpha).
    const std::uint8_t bg[4] = {static_cast<std::uint8_t>(*background & 0xFF),
                                static_cast<std::uint8_t>((*background >> 8) & 0xFF),
                                static_cast<std::uint8_t>((*background >> 16) & 0xFF),
                                static_cast<std::uint8_t>(*background >> 24)};
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
      const unsigned rest = 255u - pixels[i + 3];
      for (int c = 0; c < 4; ++c) {
        // The background's colour is not premultiplied, so it is multiplied by its alpha here;
        // alpha itself is taken as it is. Over opaque white, a black pixel with alpha 128 has rest
        // = 127, and each colour becomes 0 + (255 * 127 + 127) / 255 = 127, while alpha becomes
        // 128 + 127 = 255. The sum stays within a byte because a premultiplied colour is no larger
        // than its alpha.
        const unsigned under = c < 3 ? bg[c] * bg[3] / 255u : bg[3];
        pixels[i + c] = static_cast<std::uint8_t>(pixels[i + c] + (under * rest + 127) / 255u);
      }
    }
  }
  return std::make_shared<Win32Image>(Size{static_cast<int>(width), static_cast<int>(height)},
                                      std::move(pixels));
}

// Returns the bitmap of one part of a picture, making it on first use. The cache keeps ownership,
// so the pointer is for immediate drawing: Clear, or a later Get that empties a full cache, drops
// it. Bitmaps belong to the target that made them, so one cache must not serve unrelated targets.
ID2D1Bitmap* BitmapCache::Get(ID2D1RenderTarget& target, const Win32Image& image,
                              const Rect& source) {
  const Size size = image.PixelSize();
  // Keeps the row copy inside the picture: in one of 100 x 50, a source from 80 to 120 across
  // becomes 80 to 100. A source wholly outside ends up empty and gives null.
  const Rect part{std::clamp(source.left, 0, size.cx), std::clamp(source.top, 0, size.cy),
                  std::clamp(source.right, 0, size.cx), std::clamp(source.bottom, 0, size.cy)};
  if (part.IsEmpty()) return nullptr;
  // The key uses the clamped edges, so sources that differ only outside the picture share a
  // bitmap.
  const Key key{image.Id(), part.left, part.top, part.right, part.bottom};
  auto it = bitmaps_.find(key);
  if (it != bitmaps_.end()) return it->second.Get();
  if (bitmaps_.size() >= kMaxCachedBitmaps) bitmaps_.clear();
  // The part's rows, copied out of the whole picture.
  const std::size_t rowBytes = static_cast<std::size_t>(part.Width()) * 4;
  std::vector<std::uint8_t> rows(rowBytes * static_cast<std::size_t>(part.Height()));
  for (int y = 0; y < part.Height(); ++y) {
    // In a picture 100 pixels wide, row y = 1 of a part at left 10, top 2 starts at byte (3 * 100
    // + 10) * 4 = 1240.
    const std::size_t from =
        (static_cast<std::size_t>(part.top + y) * size.cx + static_cast<std::size_t>(part.left)) *
        4;
    std::memcpy(rows.data() + rowBytes * static_cast<std::size_t>(y), image.Pixels().data() + from,
                rowBytes);
  }
  D2D1_BITMAP_PROPERTIES props{};
  props.pixelFormat = D2D1_PIXEL_FORMAT{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
  props.dpiX = props.dpiY = 96.0f;
  ComPtr<ID2D1Bitmap> bitmap;
  // A failure is not remembered, so the next draw of this part tries again.
  if (FAILED(target.CreateBitmap(
          D2D1_SIZE_U{static_cast<UINT32>(part.Width()), static_cast<UINT32>(part.Height())},
          rows.data(), static_cast<UINT32>(rowBytes), &props, bitmap.Put())))
    return nullptr;
  return bitmaps_.emplace(key, std::move(bitmap)).first->second.Get();
}

// Starts the target in the state smooth_ = false stands for, whatever mode it had before.
// Grayscale text, unlike ClearType, does not need an opaque background beneath it.
D2DCanvas::D2DCanvas(ID2D1RenderTarget& target, double scale, BitmapCache& bitmaps)
    : target_(target), scale_(scale), bitmaps_(bitmaps) {
  target_.CreateSolidColorBrush(D2D1_COLOR_F{0, 0, 0, 1}, brush_.Put());
  target_.SetAntialiasMode(D2D1_ANTIALIAS_MODE_ALIASED);
  target_.SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
}

// Clips left on the target would make EndDraw report unbalanced pushes and pops, so the remaining
// ones are undone here.
D2DCanvas::~D2DCanvas() {
  while (!clips_.empty()) PopClip();
}

// Recolours the one shared brush, so the result must be used before the next call changes its
// colour.
ID2D1SolidColorBrush* D2DCanvas::Brush(std::uint32_t argb) {
  if (brush_) brush_->SetColor(ColorOf(argb));
  return brush_.Get();
}

// Records the depth of the clip stack rather than the clips: Restore pops down to that depth,
// which also undoes clips made since.
void D2DCanvas::Save() {
  D2D1_MATRIX_3X2_F transform{};
  target_.GetTransform(&transform);
  saved_.push_back(Saved{clips_.size(), smooth_, transform});
}

void D2DCanvas::Restore() {
  // A Restore without a matching Save does nothing.
  if (saved_.empty()) return;
  const Saved saved = saved_.back();
  saved_.pop_back();
  while (clips_.size() > saved.clips) PopClip();
  SetSmoothEdges(saved.smooth);
  target_.SetTransform(&saved.transform);
}

void D2DCanvas::Scale(double factor) {
  // Clips pushed later are transformed too, as Direct2D does with the current transform.
  D2D1_MATRIX_3X2_F transform{};
  target_.GetTransform(&transform);
  const auto f = static_cast<FLOAT>(factor);
  // Only the linear part is multiplied, so the scaling happens before any translation already set:
  // with a shift of 5 and a factor of 2, x = 10 lands at 25.
  transform._11 *= f;
  transform._12 *= f;
  transform._21 *= f;
  transform._22 *= f;
  target_.SetTransform(&transform);
}

void D2DCanvas::PushAxisClip(const D2D1_RECT_F& rect) {
  target_.PushAxisAlignedClip(rect, D2D1_ANTIALIAS_MODE_ALIASED);
  clips_.push_back(Clip::Axis);
}

// Needs a non-empty clips_. The recorded kind picks the call, since a layer and an axis-aligned
// clip each have their own pop.
void D2DCanvas::PopClip() {
  if (clips_.back() == Clip::Axis)
    target_.PopAxisAlignedClip();
  else
    target_.PopLayer();
  clips_.pop_back();
}

// There is no call to lift this clip alone; it lasts until the enclosing Restore or the canvas's
// end.
void D2DCanvas::ClipRect(const Rect& rect) { PushAxisClip(RectOf(rect)); }

// An axis-aligned clip can only be a rectangle, so rounded corners need a layer masked by a
// geometry. The fallback is recorded as an axis clip, so PopClip still undoes the right thing.
void D2DCanvas::ClipRoundRect(const Rect& rect, Size radius) {
  ID2D1Factory* factory = Gfx().d2d.Get();
  ComPtr<ID2D1RoundedRectangleGeometry> shape;
  ComPtr<ID2D1Layer> layer;
  const D2D1_ROUNDED_RECT rounded{RectOf(rect), static_cast<float>(radius.cx),
                                  static_cast<float>(radius.cy)};
  if (!factory || FAILED(factory->CreateRoundedRectangleGeometry(rounded, shape.Put())) ||
      FAILED(target_.CreateLayer(nullptr, layer.Put()))) {
    PushAxisClip(RectOf(rect));  // square corners rather than none
    return;
  }
  D2D1_LAYER_PARAMETERS params{};
  params.contentBounds = RectOf(rect);
  params.geometricMask = shape.Get();
  params.maskAntialiasMode = D2D1_ANTIALIAS_MODE_PER_PRIMITIVE;
  params.maskTransform = D2D1_MATRIX_3X2_F{1, 0, 0, 1, 0, 0};
  params.opacity = 1.0f;
  params.layerOptions = D2D1_LAYER_OPTIONS_NONE;
  target_.PushLayer(&params, layer.Get());
  clips_.push_back(Clip::Layer);
}

// smooth_ is kept beside the target's mode so that Save can store it and Restore can bring both
// back.
void D2DCanvas::SetSmoothEdges(bool on) {
  smooth_ = on;
  target_.SetAntialiasMode(on ? D2D1_ANTIALIAS_MODE_PER_PRIMITIVE : D2D1_ANTIALIAS_MODE_ALIASED);
}

void D2DCanvas::FillRect(const Rect& rect, std::uint32_t argb) {
  if (rect.IsEmpty()) return;
  target_.FillRectangle(RectOf(rect), Brush(argb));
}

void D2DCanvas::FillVerticalGradient(const Rect& rect, std::uint32_t top, std::uint32_t bottom) {
  if (rect.IsEmpty()) return;
  const D2D1_GRADIENT_STOP stops[2] = {{0.0f, ColorOf(top)}, {1.0f, ColorOf(bottom)}};
  ComPtr<ID2D1GradientStopCollection> collection;
  ComPtr<ID2D1LinearGradientBrush> gradient;
  // Both ends share the same x, so the colour changes only from top to bottom.
  const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES line{
      D2D1_POINT_2F{static_cast<float>(rect.left), static_cast<float>(rect.top)},
      D2D1_POINT_2F{static_cast<float>(rect.left), static_cast<float>(rect.bottom)}};
  if (FAILED(target_.CreateGradientStopCollection(stops, 2, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP,
                                                  collection.Put())) ||
      FAILED(target_.CreateLinearGradientBrush(line, collection.Get(), gradient.Put()))) {
    // Without a gradient brush the area is still covered, in the top colour.
    FillRect(rect, top);
    return;
  }
  target_.FillRectangle(RectOf(rect), gradient.Get());
}

void D2DCanvas::FillRoundRect(const Rect& rect, Size radius, std::uint32_t argb) {
  if (rect.IsEmpty()) return;
  // Curves are smoothed whatever SetSmoothEdges says, and the earlier mode is put back for the
  // next call.
  const D2D1_ANTIALIAS_MODE before = target_.GetAntialiasMode();
  target_.SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  target_.FillRoundedRectangle(
      D2D1_ROUNDED_RECT{RectOf(rect), static_cast<float>(radius.cx), static_cast<float>(radius.cy)},
      Brush(argb));
  target_.SetAntialiasMode(before);
}

void D2DCanvas::StrokeRect(const Rect& rect, std::uint32_t argb, int width) {
  if (width <= 0 || rect.IsEmpty()) return;
  // The border lies inside the rectangle, and its width is capped where opposite bands already
  // meet: for 20 x 6 and width 10, w = 4, so rows 0 to 4 and 2 to 6 cover everything.
  const int w = std::min(width, std::min(rect.Width(), rect.Height()) / 2 + 1);
  FillRect(Rect{rect.left, rect.top, rect.right, rect.top + w}, argb);
  FillRect(Rect{rect.left, rect.bottom - w, rect.right, rect.bottom}, argb);
  // The side bands run between the top and bottom ones, so a thin border does not paint its
  // corners twice.
  FillRect(Rect{rect.left, rect.top + w, rect.left + w, rect.bottom - w}, argb);
  FillRect(Rect{rect.right - w, rect.top + w, rect.right, rect.bottom - w}, argb);
}

void D2DCanvas::DrawLine(double x1, double y1, double x2, double y2, std::uint32_t argb,
                         double width, bool roundCaps) {
  ID2D1Factory* factory = Gfx().d2d.Get();
  ComPtr<ID2D1StrokeStyle> style;
  // If no style is made, the pointer stays null and Direct2D draws a solid line with flat caps.
  if (roundCaps && factory) {
    D2D1_STROKE_STYLE_PROPERTIES props{};
    props.startCap = props.endCap = props.dashCap = D2D1_CAP_STYLE_ROUND;
    props.lineJoin = D2D1_LINE_JOIN_ROUND;
    props.miterLimit = 10.0f;
    props.dashStyle = D2D1_DASH_STYLE_SOLID;
    factory->CreateStrokeStyle(&props, nullptr, 0, style.Put());
  }
  const D2D1_ANTIALIAS_MODE before = target_.GetAntialiasMode();
  target_.SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  target_.DrawLine(D2D1_POINT_2F{static_cast<float>(x1), static_cast<float>(y1)},
                   D2D1_POINT_2F{static_cast<float>(x2), static_cast<float>(y2)}, Brush(argb),
                   static_cast<float>(width), style.Get());
  target_.SetAntialiasMode(before);
}

void D2DCanvas::FillPolygon(const std::vector<Point>& points, std::uint32_t argb) {
  ID2D1Factory* factory = Gfx().d2d.Get();
  // Fewer than three points enclose no area.
  if (!factory || points.size() < 3) return;
  ComPtr<ID2D1PathGeometry> path;
  ComPtr<ID2D1GeometrySink> sink;
  if (FAILED(factory->CreatePathGeometry(path.Put())) || FAILED(path->Open(sink.Put()))) return;
  sink->BeginFigure(D2D1_POINT_2F{static_cast<float>(points[0].x), static_cast<float>(points[0].y)},
                    D2D1_FIGURE_BEGIN_FILLED);
  for (std::size_t i = 1; i < points.size(); ++i)
    sink->AddLine(D2D1_POINT_2F{static_cast<float>(points[i].x), static_cast<float>(points[i].y)});
  sink->EndFigure(D2D1_FIGURE_END_CLOSED);
  // A path can be drawn only once its sink has closed successfully; errors from the steps before
  // surface here too.
  if (FAILED(sink->Close())) return;
  target_.FillGeometry(path.Get(), Brush(argb), nullptr);
}

void D2DCanvas::DrawImage(const Image& image, const Rect& source, const Rect& dest,
                          double opacity) {
  if (dest.IsEmpty() || opacity <= 0.0) return;
  // The cast is unchecked: the image must be one this backend decoded.
  const auto& picture = static_cast<const Win32Image&>(image);
  ID2D1Bitmap* bitmap = bitmaps_.Get(target_, picture, source);
  if (!bitmap) return;
  target_.DrawBitmap(bitmap, RectOf(dest), static_cast<float>(std::min(1.0, opacity)),
                     D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
}

void D2DCanvas::DrawText(std::u16string_view text, double x, double y, int width, const Rect& clip,
                         const TextFormat& format) {
  if (text.empty() || width <= 0 || clip.IsEmpty()) return;
  TextLayout laid = LayOutText(text, format, static_cast<float>(width), kUnbounded);
  if (!laid.layout) return;
  // Each coloured run needs its own brush, because the layout reads them all during the single
  // draw below, when a shared brush could hold just one colour.
  std::vector<ComPtr<ID2D1SolidColorBrush>> runBrushes;
  for (const TextLayout::Colored& run : laid.colored) {
    ComPtr<ID2D1SolidColorBrush> brush;
    // A run whose brush fails is still drawn, in the text's default colour.
    if (FAILED(target_.CreateSolidColorBrush(ColorOf(run.argb), brush.Put()))) continue;
    laid.layout->SetDrawingEffect(brush.Get(), DWRITE_TEXT_RANGE{run.start, run.length});
    runBrushes.push_back(std::move(brush));
  }
  // Pushed after the early returns, so the PopClip below always matches it.
  PushAxisClip(RectOf(clip));
  // A format colour of 0 means none was given and draws opaque black.
  target_.DrawTextLayout(D2D1_POINT_2F{static_cast<float>(x), static_cast<float>(y)},
                         laid.layout.Get(), Brush(format.color ? format.color : 0xFF000000u),
                         D2D1_DRAW_TEXT_OPTIONS_CLIP);
  PopClip();
}

}  // namespace kit::detail
