#include <gtest/gtest.h>

#include <vector>

#include "kit/markup.h"

namespace {

kit::FontLookup Fonts() {
  return [](int id) -> std::optional<kit::FontInfo> {
    if (id == 11) return kit::FontInfo{u"Face", 17, false, false, false};
    if (id == 7) return kit::FontInfo{u"Face", 19, true, true, false};
    return std::nullopt;
  };
}

std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

struct Case {
  const char16_t* markup;
  const char* richText;
};

TEST(Markup, ConvertsToRichText) {
  const Case cases[] = {
      {u"plain", "plain"},
      {u"", ""},
      // The order-details line: nested font and colours, text kept around the tags.
      {u"<f 11><c #07070d>A:</c><c #ff0000>B</c></f>",
       "<span style=\"font-family:'Face'; font-size:17px; font-weight:normal; font-style:normal; "
       "text-decoration:none;\"><span style=\"color:#07070d;\">A:</span><span "
       "style=\"color:#ff0000;\">B"
       "</span></span>"},
      {u"x<c #1473e6>paid</c>y", "x<span style=\"color:#1473e6;\">paid</span>y"},
      {u"<f 7>b</f>",
       "<span style=\"font-family:'Face'; font-size:19px; font-weight:bold; font-style:normal; "
       "text-decoration:underline;\">b</span>"},
      // An unknown font id still nests correctly.
      {u"<f 99>t</f>", "<span>t</span>"},
      // Unclosed tags end with the text; a closer without opener is dropped.
      {u"<c #ff0000>red", "<span style=\"color:#ff0000;\">red</span>"},
      {u"a</c>b", "ab"},
      // Closing an outer tag closes the inner ones too.
      {u"<f 11><c #000000>x</f>y</c>",
       "<span style=\"font-family:'Face'; font-size:17px; font-weight:normal; font-style:normal; "
       "text-decoration:none;\"><span style=\"color:#000000;\">x</span></span>y"},
      // Not mark-up: shown as text, with HTML escaped.
      {u"1 < 2 & <script>", "1 &lt; 2 &amp; &lt;script&gt;"},
      {u"<c red>x</c>", "&lt;c red&gt;x"},
      {u"<f>x", "&lt;f&gt;x"},
      {u"a<n>b", "a<br/>b"},
      {u"<b>B</b><i>I</i><u>U</u>",
       "<span style=\"font-weight:bold;\">B</span><span style=\"font-style:italic;\">I</span>"
       "<span style=\"text-decoration:underline;\">U</span>"},
      {u"<c #80ff0000>half</c>", "<span style=\"color:rgba(255,0,0,0.501);\">half</span>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Narrow(kit::MarkupToRichText(c.markup, Fonts())), c.richText) << Narrow(c.markup);
  }
}

TEST(Markup, PlainTextDropsOnlyRealTags) {
  EXPECT_EQ(kit::MarkupToPlainText(u"<f 11><c #07070d>订单详情：</c></f>"), u"订单详情：");
  EXPECT_EQ(kit::MarkupToPlainText(u"a <x> b<n>c"), u"a <x> b\nc");
}

TEST(Markup, SurvivesArbitraryInput) {
  // Broken and deeply nested input must neither crash nor leave spans open.
  std::u16string deep;
  for (int i = 0; i < 2000; ++i) deep += u"<c #010203><f 11>";
  deep += u"<<>></></f 1><c #12345>";
  const std::u16string html = kit::MarkupToRichText(deep, Fonts());
  std::size_t open = 0, close = 0;
  for (std::size_t p = html.find(u"<span"); p != std::u16string::npos;
       p = html.find(u"<span", p + 1))
    ++open;
  for (std::size_t p = html.find(u"</span>"); p != std::u16string::npos;
       p = html.find(u"</span>", p + 1))
    ++close;
  EXPECT_EQ(open, 4000u);
  EXPECT_EQ(open, close);
}

// The runs a text engine without rich text (DirectWrite) draws: the same nesting rules as the
// rich text above, as text stretches with their font and colour.
TEST(Markup, SplitsIntoRunsOfOneLook) {
  const kit::FontInfo base{u"Base", 13, false, false, false};
  const kit::FontInfo face17{u"Face", 17, false, false, false};
  kit::FontInfo bold = base;
  bold.bold = true;
  kit::FontInfo face17Underlined = face17;
  face17Underlined.underline = true;
  struct RunsCase {
    const char16_t* markup;
    std::vector<kit::MarkupRun> runs;
  };
  const RunsCase cases[] = {
      {u"", {}},
      {u"plain", {{u"plain", base, std::nullopt}}},
      // The order-details line: a font, two colours inside it, the rest in the base look.
      {u"<f 11><c #07070d>A:</c><c #ff0000>B</c></f>C",
       {{u"A:", face17, 0xFF07070Du}, {u"B", face17, 0xFFFF0000u}, {u"C", base, std::nullopt}}},
      // #aarrggbb keeps its alpha; <n> is a line break.
      {u"<c #80102030>x<n>y</c>", {{u"x\ny", base, 0x80102030u}}},
      // Styles add to the font in force; closing an outer tag closes the inner ones.
      {u"<f 11><u>a</f>b</u>",
       {{u"a", face17Underlined, std::nullopt}, {u"b", base, std::nullopt}}},
      {u"<b>a</b><b>b</b>", {{u"ab", bold, std::nullopt}}},
      // An unknown font changes nothing; mark-up that is not a tag stays text.
      {u"<f 99>t</f>", {{u"t", base, std::nullopt}}},
      {u"1 < 2 <x>", {{u"1 < 2 <x>", base, std::nullopt}}},
      {u"a</c>b", {{u"ab", base, std::nullopt}}},
  };
  for (const RunsCase& c : cases) {
    EXPECT_EQ(kit::MarkupToRuns(c.markup, base, Fonts()), c.runs) << Narrow(c.markup);
  }
}

}  // namespace
