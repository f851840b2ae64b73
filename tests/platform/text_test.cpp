#include <gtest/gtest.h>

#include <string>

#include "platform/os.h"
#include "platform/text.h"

namespace {

using platform::CodePage;

TEST(TextConversion, CjkRoundTripsThroughUtf16) {
  const std::string utf8 = "无法连接服务器，请稍后重试！";
  const std::u16string wide = platform::ToWide(utf8, CodePage::Utf8);
  EXPECT_EQ(wide, u"无法连接服务器，请稍后重试！");
  EXPECT_EQ(platform::ToNarrow(wide, CodePage::Utf8), utf8);
  // A character outside the basic plane needs a surrogate pair and survives too.
  EXPECT_EQ(
      platform::ToNarrow(platform::ToWide("a\xF0\x9F\x98\x80z", CodePage::Utf8), CodePage::Utf8),
      "a\xF0\x9F\x98\x80z");
}

TEST(TextConversion, EmptyAndInvalidInputGiveEmptyResults) {
  struct Case {
    const char* what;
    std::string input;
  } cases[] = {
      {"empty", ""},
      {"lone continuation byte", "ab\x80"},
      {"truncated sequence", "\xE6\x97"},
      {"overlong encoding", "\xC0\xAF"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(platform::ToWide(c.input, CodePage::Utf8).empty()) << c.what;
    EXPECT_TRUE(platform::Utf8ToAnsi(c.input).empty()) << c.what;
  }
  EXPECT_TRUE(platform::ToNarrow(u"", CodePage::Utf8).empty());
  // An unpaired surrogate is not a character: the conversion fails as a whole.
  EXPECT_TRUE(platform::ToNarrow(std::u16string(1, char16_t(0xD800)), CodePage::Utf8).empty());
}

#ifndef _WIN32
// Windows' ANSI code page is a single-byte or DBCS code page: its own test is in windows_test.
TEST(TextConversion, AnsiFollowsTheLocaleCodeSet) {
  // Under the usual UTF-8 locales (and the C locale, treated as UTF-8) ANSI text is UTF-8.
  EXPECT_EQ(platform::AnsiToUtf8("下载"), "下载");
  EXPECT_EQ(platform::Utf8ToAnsi("D:/游戏"), "D:/游戏");
}
#endif

TEST(TextConversion, IntToStringIsSignedDecimal) {
  EXPECT_EQ(platform::IntToString(0), "0");
  EXPECT_EQ(platform::IntToString(-1), "-1");
  EXPECT_EQ(platform::IntToString(2147483647), "2147483647");
  EXPECT_EQ(platform::IntToString(-2147483647 - 1), "-2147483648");
}

TEST(Paths, SplittingAcceptsBothSeparators) {
  EXPECT_EQ(platform::RemoveFileSpec("/opt/tarnwick/Setup_qq01"), "/opt/tarnwick");
  EXPECT_EQ(platform::RemoveFileSpec("/Setup"), "/");
  EXPECT_EQ(platform::RemoveFileSpec("D:\\Games\\Setup_qq01.exe"), "D:\\Games");
  EXPECT_EQ(platform::StripPath("D:\\Games\\Setup_qq01.exe"), "Setup_qq01.exe");
  EXPECT_EQ(platform::RemoveExtension("Setup_beta3.2.exe"), "Setup_beta3.2");
  EXPECT_EQ(platform::RemoveExtension("Setup"), "Setup");
  EXPECT_EQ(platform::RemoveExtension("/a.b/Setup"), "/a.b/Setup");
  EXPECT_EQ(platform::JoinPath("", "x.zip"), "x.zip");
  EXPECT_EQ(platform::JoinPath("/tmp/", "x.zip"), "/tmp/x.zip");
  EXPECT_EQ(platform::JoinPath("D:\\Games\\", "x.zip"), "D:\\Games\\x.zip");
#ifdef _WIN32
  EXPECT_EQ(platform::JoinPath("D:\\Games", "x.zip"), "D:\\Games\\x.zip");
#else
  EXPECT_EQ(platform::JoinPath("/tmp", "x.zip"), "/tmp/x.zip");
#endif
}

TEST(Os, ModulePathAndFreeSpaceAnswerOnThisMachine) {
  const std::string self = platform::ModulePath();
  ASSERT_FALSE(self.empty());
  EXPECT_TRUE(platform::FileSize(self).has_value());
  EXPECT_TRUE(platform::FreeBytes(platform::RemoveFileSpec(self)).has_value());
  EXPECT_FALSE(platform::FreeBytes("/no/such/folder/here").has_value());
  EXPECT_FALSE(platform::FileSize("/no/such/file").has_value());
  EXPECT_TRUE(platform::IsDirectory("/"));
}

}  // namespace
