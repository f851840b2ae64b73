#pragma once
// The text engine of the Win32 backend: DirectWrite lays out plain text and the kit's mark-up
// (runs of face, size, weight, style, underline and colour), and the canvas draws the same layout
// it measured. Sizes are logical pixels, which are Direct2D's device-independent pixels.
// UI thread only.
#include <cstdint>
#include <string_view>
#include <vector>

#include "backend.h"
#include "com_ptr.h"
#include "win32_sdk.h"

namespace kit::detail {

// DirectWrite's stand-in for "no limit" on a layout's width or height.
inline constexpr float kUnbounded = 1.0e6f;

struct TextLayout {
  ComPtr<IDWriteTextLayout> layout;
  // The runs that carry a colour of their own: [start, start + length) in UTF-16 units.
  struct Colored {
    std::uint32_t start;
    std::uint32_t length;
    std::uint32_t argb;
  };
  std::vector<Colored> colored;
};

// The text laid out in a box of `width` x `height` from its top (wrapping only when multi-line;
// "…" where a one-line plain text with ellipsis does not fit; each line set within the width by
// the horizontal alignment). Empty when DirectWrite fails.
TextLayout LayOutText(std::u16string_view text, const TextFormat& format, float width,
                      float height);

int DWriteMeasureWidth(std::u16string_view text, const TextFormat& format);
TextExtent DWriteMeasure(std::u16string_view text, int width, const TextFormat& format);
int DWriteLineHeight(const FontInfo& font);
std::vector<int> DWriteCaretStops(std::u16string_view text, const FontInfo& font);

}  // namespace kit::detail
