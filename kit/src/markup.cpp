/*
 * Turns text with one-letter inline tags into styled runs, into HTML or into plain text. The three
 * converters walk the input from left to right and ask ReadTag at a '<'; what it refuses goes
 * through as ordinary text, so malformed mark-up loses no characters. For runs and HTML a stack of
 * open tags is kept, and a closing tag ends its nearest opener together with whatever was opened
 * after it. Nothing is remembered between calls; fonts come from the lookup passed in.
 */
#include "kit/markup.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace kit {
namespace {

// The line break has no kind of its own: ReadTag sets lineBreak and leaves kind at its default, so
// test lineBreak before looking at kind.
enum class TagKind { Font, Color, Bold, Italic, Underline };

struct ParsedTag {
  bool closing = false;
  bool lineBreak = false;
  TagKind kind = TagKind::Bold;
  // What follows the tag letter, outer blanks removed. For an opening font or colour tag ReadTag
  // has already checked its form, which is why later code parses it without handling failure.
  std::u16string argument;
  std::size_t length = 0;  // characters of the tag in the input, '<' and '>' included
};

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t'; }

void AppendAscii(std::u16string& out, const char* text) {
  while (*text) out.push_back(static_cast<char16_t>(*text++));
}

void AppendEscaped(std::u16string& out, char16_t c) {
  switch (c) {
    case u'<':
      AppendAscii(out, "&lt;");
      break;
    case u'>':
      AppendAscii(out, "&gt;");
      break;
    case u'&':
      AppendAscii(out, "&amp;");
      break;
    case u'"':
      AppendAscii(out, "&quot;");
      break;
    case u'\n':
      AppendAscii(out, "<br/>");
      break;
    default:
      out.push_back(c);
  }
}

// Takes one to six decimal digits, so the largest value is 999999 and the sum cannot overflow an
// int. A wrong length leaves value untouched, but "12x" returns false with 12 in it.
bool ParseNumber(std::u16string_view s, int& value) {
  if (s.empty() || s.size() > 6) return false;
  value = 0;
  for (char16_t c : s) {
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + (c - u'0');
  }
  return true;
}

// The digit arithmetic in CssColor and HexDigit does not test its input; it relies on this check
// having passed.
bool IsColor(std::u16string_view s) {
  if (s.size() != 7 && s.size() != 9) return false;
  if (s[0] != u'#') return false;
  for (std::size_t i = 1; i < s.size(); ++i) {
    char16_t c = s[i];
    bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    if (!hex) return false;
  }
  return true;
}

// Reads a tag at `text[0] == '<'`; nothing when it is not a tag of the mark-up.
std::optional<ParsedTag> ReadTag(std::u16string_view text) {
  // The first '>' ends the tag. If another '<' comes before it, the body fits no tag and is
  // refused; the caller then emits one '<' and moves on, so a proper tag starting at the second
  // '<' is still found.
  std::size_t end = text.find(u'>');
  if (end == std::u16string_view::npos) return std::nullopt;
  std::u16string_view body = text.substr(1, end - 1);
  ParsedTag tag;
  tag.length = end + 1;
  if (!body.empty() && body[0] == u'/') {
    tag.closing = true;
    body.remove_prefix(1);
  }
  while (!body.empty() && IsSpace(body.back())) body.remove_suffix(1);
  // Catches a tag with nothing in it but blanks or a slash, and keeps the read of body[0] within
  // the text.
  if (body.empty()) return std::nullopt;
  const char16_t name = body[0];
  std::u16string_view rest = body.substr(1);
  if (!rest.empty() && !IsSpace(rest[0])) return std::nullopt;  // multi-letter names are not tags
  while (!rest.empty() && IsSpace(rest[0])) rest.remove_prefix(1);
  switch (name) {
    case u'f':
      tag.kind = TagKind::Font;
      if (!tag.closing) {
        // Only the form is checked here; the id is parsed again from the argument when the font is
        // looked up.
        int id;
        if (!ParseNumber(rest, id)) return std::nullopt;
      } else if (!rest.empty()) {
        return std::nullopt;
      }
      break;
    case u'c':
      tag.kind = TagKind::Color;
      if (!tag.closing && !IsColor(rest)) return std::nullopt;
      if (tag.closing && !rest.empty()) return std::nullopt;
      break;
    case u'b':
      tag.kind = TagKind::Bold;
      if (!rest.empty()) return std::nullopt;
      break;
    case u'i':
      tag.kind = TagKind::Italic;
      if (!rest.empty()) return std::nullopt;
      break;
    case u'u':
      tag.kind = TagKind::Underline;
      if (!rest.empty()) return std::nullopt;
      break;
    case u'n':
      // A break stands alone: no argument, no closing form, and it is not put on the stack of open
      // tags.
      if (!rest.empty() || tag.closing) return std::nullopt;
      tag.lineBreak = true;
      break;
    default:
      return std::nullopt;
  }
  tag.argument = std::u16string(rest);
  return tag;
}

// Alpha comes first in the mark-up but last in CSS, so the pairs are read at 3, 5, 7 and then 1.
// "#80ff0000" gives rgba(255,0,0,0.501): 128 / 255 prints as 0.501961 and is cut, not rounded, to
// five characters.
std::u16string CssColor(std::u16string_view hash) {
  // #aarrggbb -> rgba(); #rrggbb as it is.
  if (hash.size() == 7) return std::u16string(hash);
  auto hex = [&](std::size_t i) {
    auto d = [](char16_t c) { return c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10; };
    return d(hash[i]) * 16 + d(hash[i + 1]);
  };
  std::string css = "rgba(" + std::to_string(hex(3)) + "," + std::to_string(hex(5)) + "," +
                    std::to_string(hex(7)) + "," + std::to_string(hex(1) / 255.0).substr(0, 5) +
                    ")";
  return std::u16string(css.begin(), css.end());
}

// Opens exactly one span for each tag, even for a font the lookup does not know, because
// MarkupToRichText writes one closing span for each entry on its stack.
std::u16string OpenSpan(const ParsedTag& tag, const FontLookup& fonts) {
  std::u16string out;
  switch (tag.kind) {
    case TagKind::Font: {
      int id = 0;
      ParseNumber(tag.argument, id);
      std::optional<FontInfo> font = fonts ? fonts(id) : std::nullopt;
      if (!font) {
        AppendAscii(out, "<span>");
        break;
      }
      AppendAscii(out, "<span style=\"font-family:'");
      // The name sits in a quoted CSS string inside a quoted attribute, so characters that would
      // end either one, or start a tag or an entity, are left out.
      for (char16_t c : font->face)
        if (c != u'\'' && c != u'"' && c != u'<' && c != u'>' && c != u'&') out.push_back(c);
      AppendAscii(out, "'; font-size:");
      std::string size = std::to_string(font->size > 0 ? font->size : 13);
      out.append(size.begin(), size.end());
      // Weight and slant are written out even when normal, so a plain font opened inside bold text
      // turns the bold off, as ApplyTag does for runs.
      AppendAscii(out, "px; font-weight:");
      AppendAscii(out, font->bold ? "bold" : "normal");
      AppendAscii(out, "; font-style:");
      AppendAscii(out, font->italic ? "italic" : "normal");
      AppendAscii(out, "; text-decoration:");
      AppendAscii(out, font->underline ? "underline" : "none");
      AppendAscii(out, ";\">");
      break;
    }
    case TagKind::Color:
      AppendAscii(out, "<span style=\"color:");
      out += CssColor(tag.argument);
      AppendAscii(out, ";\">");
      break;
    case TagKind::Bold:
      AppendAscii(out, "<span style=\"font-weight:bold;\">");
      break;
    case TagKind::Italic:
      AppendAscii(out, "<span style=\"font-style:italic;\">");
      break;
    case TagKind::Underline:
      AppendAscii(out, "<span style=\"text-decoration:underline;\">");
      break;
  }
  return out;
}

// Or-ing 0x20 folds capitals onto small letters: 'B' is 0x42, becomes 0x62, and gives 11.
int HexDigit(char16_t c) { return c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10; }

// #rrggbb is opaque; #aarrggbb keeps its alpha.
std::uint32_t ArgbOf(std::u16string_view hash) {
  // "#ff0000" adds up to 0x00FF0000 and then gets full alpha, 0xFFFF0000; eight digits fill all 32
  // bits by themselves.
  std::uint32_t value = 0;
  for (std::size_t i = 1; i < hash.size(); ++i)
    value = value * 16 + static_cast<std::uint32_t>(HexDigit(hash[i]));
  return hash.size() == 7 ? 0xFF000000u | value : value;
}

struct RunStyle {
  FontInfo font;
  std::optional<std::uint32_t> color;
};

// The order of calls matters: a font replaces the whole font, dropping bold, italic or underline
// set earlier, while those three only add to it. An unknown font id leaves the style as it was.
void ApplyTag(RunStyle& style, const ParsedTag& tag, const FontLookup& fonts) {
  switch (tag.kind) {
    case TagKind::Font: {
      int id = 0;
      ParseNumber(tag.argument, id);
      if (std::optional<FontInfo> font = fonts ? fonts(id) : std::nullopt) {
        style.font = *font;
        if (style.font.size <= 0) style.font.size = 13;
      }
      break;
    }
    case TagKind::Color:
      style.color = ArgbOf(tag.argument);
      break;
    case TagKind::Bold:
      style.font.bold = true;
      break;
    case TagKind::Italic:
      style.font.italic = true;
      break;
    case TagKind::Underline:
      style.font.underline = true;
      break;
  }
}

}  // namespace

std::vector<MarkupRun> MarkupToRuns(std::u16string_view markup, const FontInfo& base,
                                    const FontLookup& fonts) {
  std::vector<MarkupRun> runs;
  std::vector<ParsedTag> open;
  RunStyle style{base, std::nullopt};
  // A closed tag is not undone; the style is built again from base over the tags still open,
  // oldest first. So closing bold inside a font that is itself bold leaves the text bold.
  auto restyle = [&] {
    style = RunStyle{base, std::nullopt};
    for (const ParsedTag& tag : open) ApplyTag(style, tag, fonts);
  };
  auto append = [&](char16_t c) {
    // A new run starts only when a character arrives with a different style, so tags with no text
    // between them leave no empty run.
    if (runs.empty() || runs.back().font != style.font || runs.back().color != style.color)
      runs.push_back(MarkupRun{{}, style.font, style.color});
    runs.back().text.push_back(c);
  };
  std::size_t i = 0;
  while (i < markup.size()) {
    if (markup[i] == u'<') {
      if (std::optional<ParsedTag> tag = ReadTag(markup.substr(i))) {
        i += tag->length;
        if (tag->lineBreak) {
          append(u'\n');
        } else if (!tag->closing) {
          open.push_back(*tag);
          restyle();
        } else {
          // Close up to the matching opener; a closer without one is dropped.
          auto it = std::find_if(open.rbegin(), open.rend(),
                                 [&](const ParsedTag& t) { return t.kind == tag->kind; });
          if (it != open.rend()) {
            // base() of a reverse iterator points one past its element, hence prev. With font,
            // bold and italic open, closing bold removes bold and italic and keeps font.
            open.erase(std::prev(it.base()), open.end());
            restyle();
          }
        }
        continue;
      }
    }
    append(markup[i++]);
  }
  return runs;
}

std::u16string MarkupToRichText(std::u16string_view markup, const FontLookup& fonts) {
  std::u16string out;
  std::vector<TagKind> open;
  std::size_t i = 0;
  while (i < markup.size()) {
    const char16_t c = markup[i];
    if (c == u'<') {
      if (std::optional<ParsedTag> tag = ReadTag(markup.substr(i))) {
        i += tag->length;
        if (tag->lineBreak) {
          AppendAscii(out, "<br/>");
        } else if (!tag->closing) {
          out += OpenSpan(*tag, fonts);
          open.push_back(tag->kind);
        } else {
          // Close up to the matching opener; a closer without one is dropped.
          auto it = std::find(open.rbegin(), open.rend(), tag->kind);
          if (it != open.rend()) {
            // The number of tags below the opener. With three open and the match in the middle,
            // rend() - it is 2, keep is 1, and two spans are closed.
            const std::size_t keep = static_cast<std::size_t>(open.rend() - it) - 1;
            while (open.size() > keep) {
              AppendAscii(out, "</span>");
              open.pop_back();
            }
          }
        }
        continue;
      }
    }
    AppendEscaped(out, c);
    ++i;
  }
  // Tags the text never closed are closed here, so the spans in the result balance.
  while (!open.empty()) {
    AppendAscii(out, "</span>");
    open.pop_back();
  }
  return out;
}

// Needs no stack, since tags are dropped whether or not they pair up. Nothing is escaped: the
// result is text, not HTML.
std::u16string MarkupToPlainText(std::u16string_view markup) {
  std::u16string out;
  std::size_t i = 0;
  while (i < markup.size()) {
    if (markup[i] == u'<') {
      if (std::optional<ParsedTag> tag = ReadTag(markup.substr(i))) {
        if (tag->lineBreak) out.push_back(u'\n');
        i += tag->length;
        continue;
      }
    }
    out.push_back(markup[i++]);
  }
  return out;
}

}  // namespace kit
