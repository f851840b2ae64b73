#pragma once
// The Win32 backend's pictures and canvas. A decoded picture is premultiplied BGRA in memory; the
// canvas draws with Direct2D into a window's render target, in logical pixels (the target's DPI
// carries the screen's scale), and keeps the target's bitmaps of the pictures it drew.
// UI thread only.
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "backend.h"
#include "com_ptr.h"
#include "win32_sdk.h"

namespace kit::detail {

class Win32Image : public Image {
 public:
  // `pixels`: premultiplied BGRA rows of size.cx * 4 bytes.
  Win32Image(Size size, std::vector<std::uint8_t> pixels);
  Size PixelSize() const override { return size_; }
  const std::vector<std::uint8_t>& Pixels() const { return pixels_; }
  // Never reused within the process, so a cache keyed by it cannot confuse two pictures.
  std::uint64_t Id() const { return id_; }

 private:
  Size size_;
  std::vector<std::uint8_t> pixels_;
  std::uint64_t id_;
};

// PNG, JPEG, BMP or GIF (its first frame) through WIC; null when the bytes do not decode.
std::shared_ptr<Win32Image> DecodeWithWic(std::string_view bytes,
                                          std::optional<std::uint32_t> background);

// The Direct2D bitmaps one render target made of pictures, or of parts of them. A part is a
// bitmap of its own: drawn from a source rectangle, Direct2D's smoothing reaches across the
// rectangle's edge and bleeds the neighbouring slice of a nine-patch in.
class BitmapCache {
 public:
  ID2D1Bitmap* Get(ID2D1RenderTarget& target, const Win32Image& image, const Rect& source);
  void Clear() { bitmaps_.clear(); }

 private:
  using Key = std::tuple<std::uint64_t, int, int, int, int>;
  std::map<Key, ComPtr<ID2D1Bitmap>> bitmaps_;
};

class D2DCanvas : public Canvas {
 public:
  // Draws into `target` between its BeginDraw and EndDraw (the caller's).
  D2DCanvas(ID2D1RenderTarget& target, double scale, BitmapCache& bitmaps);
  ~D2DCanvas() override;

  double DevicePixelRatio() const override { return scale_; }
  void Save() override;
  void Restore() override;
  void Scale(double factor) override;
  void ClipRect(const Rect& rect) override;
  void ClipRoundRect(const Rect& rect, Size radius) override;
  void SetSmoothEdges(bool on) override;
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
  enum class Clip { Axis, Layer };
  struct Saved {
    std::size_t clips;
    bool smooth;
    D2D1_MATRIX_3X2_F transform;
  };
  ID2D1SolidColorBrush* Brush(std::uint32_t argb);
  void PushAxisClip(const D2D1_RECT_F& rect);
  void PopClip();

  ID2D1RenderTarget& target_;
  double scale_;
  BitmapCache& bitmaps_;
  ComPtr<ID2D1SolidColorBrush> brush_;
  std::vector<Clip> clips_;
  std::vector<Saved> saved_;
  bool smooth_ = false;
};

}  // namespace kit::detail
