/*
 * Turns text and a format into a DirectWrite layout and reads widths, heights and caret positions
 * back from it. LayOutText is the common path: it makes a text format from the base font, joins
 * mark-up runs into one string, creates the layout and then styles the ranges that differ. The
 * measuring functions call it and read the layout's metrics. The factory comes from Gfx(); without
 * it the layout is empty and the measurements fall back to zeros or the font's size.
 */
#include "win32_text.h"

#include <algorithm>
#include <cmath>

#include "values.h"
#include "win32_font_family.h"
#include "win32_graphics.h"

namespace kit::detail {
namespace {

// What the layouts name when they name no face.
constexpr char16_t kDefaultFace[] = u"微软雅黑";

// The face the layout names, or an installed family that draws its text when the system lacks it.
std::wstring FaceOf(const FontInfo& font) {
  return DrawableFamily(Wide(font.face.empty() ? std::u16string_view(kDefaultFace) : font.face));
}

// A size of zero or less means 13, the same default DWriteLineHeight falls back to.
float SizeOf(const FontInfo& font) { return static_cast<float>(font.size > 0 ? font.size : 13); }

DWRITE_FONT_WEIGHT WeightOf(const FontInfo& font) {
  return font.bold ? DWRITE_FONT_WEIGHT_BOLD : DWRITE_FONT_WEIGHT_NORMAL;
}

DWRITE_FONT_STYLE StyleOf(const FontInfo& font) {
  return font.italic ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL;
}

// The result of CreateTextFormat is not looked at here: on failure the pointer stays null, which
// LayOutText tests.
ComPtr<IDWriteTextFormat> MakeFormat(const FontInfo& font) {
  ComPtr<IDWriteTextFormat> format;
  IDWriteFactory* factory = Gfx().dwrite.Get();
  if (!factory) return format;
  factory->CreateTextFormat(FaceOf(font).c_str(), nullptr, WeightOf(font), StyleOf(font),
                            DWRITE_FONT_STRETCH_NORMAL, SizeOf(font), L"zh-cn", format.Put());
  return format;
}

void ApplyAlignment(IDWriteTextFormat* format, int align) {
  switch (align & kAlignHMask) {
    case kAlignCenter:
      format->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
      break;
    case kAlignRight:
      format->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_TRAILING);
      break;
    default:
      format->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
      break;
  }
  // The block's place in its box is the kit's: the layout starts at its top.
  format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
}

// Styles the runs that differ from the format's font.
void ApplyRuns(IDWriteTextLayout* layout, const std::vector<MarkupRun>& runs, const FontInfo& base,
               TextLayout& out) {
  // The ranges rest on LayOutText having joined the same runs in the same order: runs of 3 and 2
  // units get {0, 3} and {3, 2}. Skipping a run here without advancing start would shift the
  // styles of those after it.
  std::uint32_t start = 0;
  for (const MarkupRun& run : runs) {
    const DWRITE_TEXT_RANGE range{start, static_cast<UINT32>(run.text.size())};
    start += range.length;
    if (run.font.face != base.face) layout->SetFontFamilyName(FaceOf(run.font).c_str(), range);
    if (run.font.size != base.size) layout->SetFontSize(SizeOf(run.font), range);
    if (run.font.bold != base.bold) layout->SetFontWeight(WeightOf(run.font), range);
    if (run.font.italic != base.italic) layout->SetFontStyle(StyleOf(run.font), range);
    // A run without underline inside an underlined base switches it off for its range, so this
    // must come after LayOutText has underlined the whole text.
    if (run.font.underline != base.underline) layout->SetUnderline(run.font.underline, range);
    // Colour is not set on the layout but handed out beside it, for whoever draws the text.
    if (run.color) out.colored.push_back({range.startPosition, range.length, *run.color});
  }
}

}  // namespace

TextLayout LayOutText(std::u16string_view text, const TextFormat& format, float width,
                      float height) {
  TextLayout out;
  IDWriteFactory* factory = Gfx().dwrite.Get();
  ComPtr<IDWriteTextFormat> textFormat = MakeFormat(format.font);
  if (!factory || !textFormat) return out;
  ApplyAlignment(textFormat.Get(), format.align);
  textFormat->SetWordWrapping(format.multiline ? DWRITE_WORD_WRAPPING_WRAP
                                               : DWRITE_WORD_WRAPPING_NO_WRAP);
  std::vector<MarkupRun> runs;
  std::wstring plain;
  if (format.markup) {
    runs = MarkupToRuns(text, format.font, format.fonts);
    for (const MarkupRun& run : runs) plain += Wide(run.text);
  } else {
    plain = Wide(text);
  }
  // A negative width or height becomes 0, as DirectWrite refuses negative boxes.
  if (FAILED(factory->CreateTextLayout(plain.c_str(), static_cast<UINT32>(plain.size()),
                                       textFormat.Get(), std::max(0.0f, width),
                                       std::max(0.0f, height), out.layout.Put())))
    return TextLayout{};
  if (format.font.underline)
    out.layout->SetUnderline(TRUE, DWRITE_TEXT_RANGE{0, static_cast<UINT32>(plain.size())});
  if (format.markup) ApplyRuns(out.layout.Get(), runs, format.font, out);
  // The sign is made from the same text format, so the "…" has the text's base font and size. If
  // it cannot be made, the layout is still returned, without trimming.
  if (format.ellipsis && !format.multiline && !format.markup) {
    ComPtr<IDWriteInlineObject> sign;
    if (SUCCEEDED(factory->CreateEllipsisTrimmingSign(textFormat.Get(), sign.Put()))) {
      const DWRITE_TRIMMING trimming{DWRITE_TRIMMING_GRANULARITY_CHARACTER, 0, 0};
      out.layout->SetTrimming(&trimming, sign.Get());
    }
  }
  return out;
}

// Measures on a single unbounded line, whatever wrapping, ellipsis or alignment the caller's
// format asks for. Trailing spaces count.
int DWriteMeasureWidth(std::u16string_view text, const TextFormat& format) {
  if (text.empty()) return 0;
  TextFormat oneLine = format;
  oneLine.multiline = false;
  oneLine.ellipsis = false;
  oneLine.align = kAlignTop;
  TextLayout laid = LayOutText(text, oneLine, kUnbounded, kUnbounded);
  DWRITE_TEXT_METRICS metrics{};
  if (!laid.layout || FAILED(laid.layout->GetMetrics(&metrics))) return 0;
  // Rounds up so the text fits the width, but forgives float noise of a hundredth: 42.005 gives
  // 42, while 42.3 gives 43.
  return static_cast<int>(std::ceil(metrics.widthIncludingTrailingWhitespace - 0.01f));
}

// Wraps or aligns within `width` as the format says, with no limit on height. The left value is
// where alignment put the text in the box, so a centred text reports its indent.
TextExtent DWriteMeasure(std::u16string_view text, int width, const TextFormat& format) {
  if (text.empty() || width <= 0) return {};
  TextLayout laid = LayOutText(text, format, static_cast<float>(width), kUnbounded);
  DWRITE_TEXT_METRICS m{};
  if (!laid.layout || FAILED(laid.layout->GetMetrics(&m))) return {};
  return TextExtent{m.left, m.widthIncludingTrailingWhitespace, m.height};
}

int DWriteLineHeight(const FontInfo& font) {
  TextFormat format;
  format.font = font;
  format.align = kAlignTop;
  // The sample mixes a Chinese character with Latin letters, so the height allows for a fallback
  // face when one of them is missing from the font.
  TextLayout laid = LayOutText(u"中Ag", format, kUnbounded, kUnbounded);
  DWRITE_LINE_METRICS line{};
  UINT32 count = 0;
  if (!laid.layout || FAILED(laid.layout->GetLineMetrics(&line, 1, &count)) || count == 0)
    return font.size > 0 ? font.size : 13;
  return static_cast<int>(std::ceil(line.height - 0.01f));
}

std::vector<int> DWriteCaretStops(std::u16string_view text, const FontInfo& font) {
  // One stop per UTF-16 unit plus one after the last, so callers can index up to text.size() even
  // when the layout fails and all stops are 0.
  std::vector<int> stops(text.size() + 1, 0);
  if (text.empty()) return stops;
  TextFormat format;
  format.font = font;
  format.align = kAlignTop;
  TextLayout laid = LayOutText(text, format, kUnbounded, kUnbounded);
  if (!laid.layout) return stops;
  // From the clusters' widths (hit-testing a text position answers 0 under Wine): a caret stop
  // inside a cluster (a surrogate pair) is the cluster's start.
  UINT32 count = 0;
  // Called without a buffer, this just fills in the count; its error result is expected and
  // ignored.
  laid.layout->GetClusterMetrics(nullptr, 0, &count);
  std::vector<DWRITE_CLUSTER_METRICS> clusters(count);
  if (count == 0 || FAILED(laid.layout->GetClusterMetrics(clusters.data(), count, &count)))
    return stops;
  std::size_t position = 0;
  // The running sum is rounded, not the single widths, so errors do not add up: two clusters 10.4
  // wide give stops 0, 10 and 21. A surrogate pair is a cluster of two units, and both get the
  // same stop.
  float x = 0;
  for (const DWRITE_CLUSTER_METRICS& cluster : clusters) {
    for (UINT16 k = 0; k < cluster.length && position < text.size(); ++k)
      stops[position++] = static_cast<int>(std::lround(x));
    x += cluster.width;
  }
  while (position <= text.size()) stops[position++] = static_cast<int>(std::lround(x));
  return stops;
}

}  // namespace kit::detail
