// The label mark-up on arbitrary UTF-16 text (lone surrogates included). The rich text must stay
// well-formed whatever the input: every '<' opens one of the three tags the converter writes,
// spans balance, and no quote or '>' of the input reaches the output unescaped. The plain text
// is never longer than the input.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "kit/markup.h"

namespace {

// A font table with hostile faces and odd sizes; some ids are missing.
std::optional<kit::FontInfo> FuzzFont(int id) {
  if (id % 3 == 0) return std::nullopt;
  kit::FontInfo font;
  font.face = id % 2 == 0 ? u"Sans'\"><script>&amp;" : u"微软雅黑";
  font.size = id - 5;
  font.bold = id % 4 == 1;
  font.italic = id % 5 == 1;
  font.underline = id % 7 == 1;
  return font;
}

bool StartsWith(std::u16string_view text, const char* ascii) {
  const std::size_t length = std::strlen(ascii);
  if (text.size() < length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] != static_cast<char16_t>(ascii[i])) return false;
  }
  return true;
}

void CheckRichText(std::u16string_view html) {
  long depth = 0;
  std::size_t i = 0;
  while (i < html.size()) {
    const char16_t c = html[i];
    if (c == u'>' || c == u'"') std::abort();
    if (c != u'<') {
      ++i;
      continue;
    }
    if (StartsWith(html.substr(i), "<br/>")) {
      i += 5;
      continue;
    }
    if (StartsWith(html.substr(i), "</span>")) {
      if (--depth < 0) std::abort();
      i += 7;
      continue;
    }
    if (!StartsWith(html.substr(i), "<span>") && !StartsWith(html.substr(i), "<span style=\"")) {
      std::abort();
    }
    const std::size_t end = html.find(u'>', i);
    if (end == std::u16string_view::npos) std::abort();
    // Inside the opening tag: one quoted attribute at most, no further '<'.
    const std::u16string_view tag = html.substr(i, end - i + 1);
    if (tag.find(u'<', 1) != std::u16string_view::npos) std::abort();
    std::size_t quotes = 0;
    for (const char16_t t : tag) quotes += t == u'"' ? 1 : 0;
    if (quotes != 0 && quotes != 2) std::abort();
    ++depth;
    i = end + 1;
  }
  if (depth != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u16string markup(size / 2, u'\0');
  for (std::size_t i = 0; i < markup.size(); ++i) {
    markup[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  const std::u16string plain = kit::MarkupToPlainText(markup);
  if (plain.size() > markup.size()) std::abort();
  CheckRichText(kit::MarkupToRichText(markup, FuzzFont));
  CheckRichText(kit::MarkupToRichText(markup, nullptr));
  return 0;
}
