#pragma once
// The text mark-up of labels and buttons with mark-up on, converted to the rich text the
// renderer draws. A pure function, so it can be tested and fuzzed on its own.
//
//   <f N>…</f>        font N of the window's font table
//   <c #rrggbb>…</c>  colour (also #aarrggbb)
//   <b>, <i>, <u>     bold, italic, underline
//   <n>               line break
// Tags nest; text around them is kept; an unknown or malformed tag is shown as text; closing
// tags without an opener are dropped; unclosed tags end with the text.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

struct FontInfo {
  std::u16string face;
  int size = 13;  // pixels
  bool bold = false;
  bool underline = false;
  bool italic = false;
  friend bool operator==(const FontInfo&, const FontInfo&) = default;
};

using FontLookup = std::function<std::optional<FontInfo>(int id)>;

// Returns an HTML fragment (spans and <br>) with every text character escaped.
std::u16string MarkupToRichText(std::u16string_view markup, const FontLookup& fonts);

// The text without its tags (what the user reads).
std::u16string MarkupToPlainText(std::u16string_view markup);

// A stretch of the text in one look, for text engines that take the text and its styles apart
// (DirectWrite) rather than rich text.
struct MarkupRun {
  std::u16string text;  // <n> and line feeds as "\n"
  FontInfo font;
  std::optional<std::uint32_t> color;  // 0xAARRGGBB; none: the caller's colour
  friend bool operator==(const MarkupRun&, const MarkupRun&) = default;
};

// The mark-up as runs, starting from `base`: <f N> replaces the face, size and style with font
// N's (an unknown N changes nothing), <b>, <i>, <u> add to it. Neighbouring runs of the same
// look are merged; empty runs are left out.
std::vector<MarkupRun> MarkupToRuns(std::u16string_view markup, const FontInfo& base,
                                    const FontLookup& fonts);

}  // namespace kit
