/*
 * Keeps the drawing factories in one process-wide holder that CreateGraphics fills and
 * ReleaseGraphics empties, and converts UTF-8 to wide text.
 */
#include "win32_graphics.h"

#include <algorithm>

namespace kit::detail {

Graphics& Gfx() {
  static Graphics graphics;
  return graphics;
}

// Makes only the factories still missing, so it can be called again after a failure; those already
// made are kept.
bool CreateGraphics() {
  Graphics& g = Gfx();
  // Single-threaded: every drawing call runs on the UI thread.
  if (!g.d2d && FAILED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory),
                                         nullptr, g.d2d.PutVoid())))
    return false;
  if (!g.dwrite && FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                              reinterpret_cast<IUnknown**>(g.dwrite.Put()))))
    return false;
  // Needs COM started on this thread.
  if (!g.wic && FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                        __uuidof(IWICImagingFactory), g.wic.PutVoid())))
    return false;
  return true;
}

// Must run before COM is shut down on the thread, as WIC's factory is a COM object.
void ReleaseGraphics() {
  Graphics& g = Gfx();
  g.wic.Reset();
  g.dwrite.Reset();
  g.d2d.Reset();
}

std::wstring WideFromUtf8(std::string_view utf8) {
  if (utf8.empty()) return {};
  // The first call only counts: the two bytes of "é" give n = 1.
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(0, n)), L'\0');
  if (n > 0)
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

}  // namespace kit::detail
