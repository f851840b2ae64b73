#pragma once
// The process's Direct2D, DirectWrite and WIC factories (made once, on the UI thread, by the
// backend) and the small conversions every file of the backend shares.
#include <cstdint>
#include <string>
#include <string_view>

#include "com_ptr.h"
#include "kit/types.h"
#include "win32_sdk.h"

namespace kit::detail {

struct Graphics {
  ComPtr<ID2D1Factory> d2d;
  ComPtr<IDWriteFactory> dwrite;
  ComPtr<IWICImagingFactory> wic;
};

// Made by the backend's constructor; the factories are null until then.
Graphics& Gfx();
bool CreateGraphics();
void ReleaseGraphics();

// wchar_t is UTF-16 on Windows: the kit's text passes as it is.
inline std::wstring Wide(std::u16string_view text) {
  return std::wstring(reinterpret_cast<const wchar_t*>(text.data()), text.size());
}
inline std::u16string FromWide(std::wstring_view text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.data()), text.size());
}
std::wstring WideFromUtf8(std::string_view utf8);

inline D2D1_COLOR_F ColorOf(std::uint32_t argb) {
  return D2D1_COLOR_F{static_cast<float>((argb >> 16) & 0xFF) / 255.0f,
                      static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
                      static_cast<float>(argb & 0xFF) / 255.0f,
                      static_cast<float>(argb >> 24) / 255.0f};
}
inline D2D1_RECT_F RectOf(const Rect& r) {
  return D2D1_RECT_F{static_cast<float>(r.left), static_cast<float>(r.top),
                     static_cast<float>(r.right), static_cast<float>(r.bottom)};
}

}  // namespace kit::detail
