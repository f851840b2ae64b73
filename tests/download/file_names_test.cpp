// The name rule of an order's files: what Windows would take for something else is unsafe on
// every system, what Windows would make one file is one name on every system, and every name a
// file system holds keeps partial-file companions that fit beside it.
#include "download/file_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace download {
namespace {

using namespace std::string_literals;

// A name of exactly n bytes ending in ".bin".
std::string NameOfBytes(std::size_t n) { return std::string(n - 4, 'x') + ".bin"; }

TEST(FileNamesTest, NamesWindowsWouldTakeForSomethingElseAreUnsafeEverywhere) {
  struct Case {
    std::string name;
    NameVerdict verdict;
  };
  const Case cases[] = {
      // devices, with or without an extension, in any case
      {"CON", NameVerdict::Unsafe},
      {"con", NameVerdict::Unsafe},
      {"nul.bin", NameVerdict::Unsafe},
      {"aux.txt", NameVerdict::Unsafe},
      {"COM1.dat", NameVerdict::Unsafe},
      {"lpt1", NameVerdict::Unsafe},
      {"Lpt9.tar.gz", NameVerdict::Unsafe},
      {"PRN .txt", NameVerdict::Unsafe},
      {"conin$", NameVerdict::Unsafe},
      {"COM\xC2\xB9.bin", NameVerdict::Unsafe},  // COM¹
      // characters Windows forbids, control characters, and path parts
      {"a<b.bin", NameVerdict::Unsafe},
      {"a>b.bin", NameVerdict::Unsafe},
      {"a\"b.bin", NameVerdict::Unsafe},
      {"a|b.bin", NameVerdict::Unsafe},
      {"a?.bin", NameVerdict::Unsafe},
      {"*.bin", NameVerdict::Unsafe},
      {"a:stream", NameVerdict::Unsafe},
      {"a/b", NameVerdict::Unsafe},
      {"a\\b", NameVerdict::Unsafe},
      {"tab\there", NameVerdict::Unsafe},
      {"x\0y"s, NameVerdict::Unsafe},
      {"", NameVerdict::Unsafe},
      {".", NameVerdict::Unsafe},
      {"..", NameVerdict::Unsafe},
      // Windows drops trailing dots and spaces: "b.bin " would be "b.bin"
      {"b.bin ", NameVerdict::Unsafe},
      {"a.bin.", NameVerdict::Unsafe},
      {"...", NameVerdict::Unsafe},
      // invisible characters that make a name look like another: bidirectional controls
      // ("photo<RLO>gpj.exe" shows as "photoexe.jpg") and zero-width ones, wherever they stand
      {"photo\u202Egpj.exe", NameVerdict::Unsafe},
      {"a\u202A.bin", NameVerdict::Unsafe},
      {"a\u202B.bin", NameVerdict::Unsafe},
      {"a\u202C.bin", NameVerdict::Unsafe},
      {"a\u202D.bin", NameVerdict::Unsafe},
      {"\u2066a.bin", NameVerdict::Unsafe},
      {"a.bin\u2067x", NameVerdict::Unsafe},
      {"a\u2068.bin", NameVerdict::Unsafe},
      {"a\u2069.bin", NameVerdict::Unsafe},
      {"a\u200E.bin", NameVerdict::Unsafe},
      {"a\u200F.bin", NameVerdict::Unsafe},
      {"a\u061C.bin", NameVerdict::Unsafe},
      {"set\u200Bup.exe", NameVerdict::Unsafe},
      {"a\u200C.bin", NameVerdict::Unsafe},
      {"a\u200D.bin", NameVerdict::Unsafe},
      {"a\u2060.bin", NameVerdict::Unsafe},
      {"\uFEFFa.bin", NameVerdict::Unsafe},
      {"游戏\u202E.bin", NameVerdict::Unsafe},
      // their neighbours stay: a visible Arabic letter, an en dash, a no-break space, and a cut
      // sequence that only begins like one of them
      {"\u061Ba.bin", NameVerdict::Safe},
      {"a\u2013b.bin", NameVerdict::Safe},
      {"a\u00A0b.bin", NameVerdict::Safe},
      {"a\xE2\x80.bin", NameVerdict::Safe},
      // what stays
      {"COM10.bin", NameVerdict::Safe},
      {"console.bin", NameVerdict::Safe},
      {"nul-patch.bin", NameVerdict::Safe},
      {"CON_readme.txt", NameVerdict::Safe},
      {" leading space.bin", NameVerdict::Safe},
      {".hidden", NameVerdict::Safe},
      {"..x", NameVerdict::Safe},
      {"游戏.bin", NameVerdict::Safe},
      {"\xc3\x89.bin", NameVerdict::Safe},                       // É.bin
      {"\xe5\x8c\x85-\xf0\x9f\x93\xa6.bin", NameVerdict::Safe},  // outside every ANSI code page
      {NameOfBytes(255), NameVerdict::Safe},
#ifndef _WIN32
      {NameOfBytes(256), NameVerdict::TooLong},
      {std::string(85, 'x') + "游戏.bin", NameVerdict::Safe},  // 95 bytes
      {"游" + std::string(253, 'x'), NameVerdict::TooLong},    // 256 bytes, 254 units
#else
      {NameOfBytes(256), NameVerdict::TooLong},
      {"游" + std::string(253, 'x'), NameVerdict::Safe},  // 254 UTF-16 units: Windows holds it
#endif
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckFileName(c.name), c.verdict) << '"' << c.name << '"';
    EXPECT_EQ(IsPlainName(c.name), c.verdict == NameVerdict::Safe) << c.name;
  }
}

TEST(FileNamesTest, NamesWindowsWouldMakeOneFileAreRepeatedEverywhere) {
  struct Case {
    std::vector<std::string> names;
    std::vector<bool> repeated;
  };
  const Case cases[] = {
      {{"b.bin", "b.bin "}, {false, true}},
      {{"a.bin", "a.bin."}, {false, true}},
      {{"a.bin", "A.BIN", "a.bin. . "}, {false, true, true}},
      {{"\xc3\x89.bin", "\xc3\xa9.bin"}, {false, true}},          // É.bin, é.bin
      {{"\xce\xa3.bin", "\xcf\x83.bin"}, {false, true}},          // Σ, σ
      {{"\xd0\xaf.bin", "\xd1\x8f.bin"}, {false, true}},          // Я, я
      {{"\xef\xbc\xa1.bin", "\xef\xbd\x81.bin"}, {false, true}},  // fullwidth Ａ, ａ
      {{"游戏.bin", "游戏.BIN", "游戏.bin"}, {false, true, true}},
      {{"a.bin.tmp", "a.bin"}, {false, true}},
      {{"a.bin", "A.bin.TMP.meta"}, {false, true}},
      {{"a.bin", "a.bin.tmp.new"}, {false, true}},
      // different files stay different
      {{"a.bin", "b.bin", "a.bin2", "\xc3\xa9.bin", "e.bin"}, {false, false, false, false, false}},
      {{"游戏.bin", "游戲.bin"}, {false, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RepeatedNames(c.names), c.repeated) << c.names.front() << " / " << c.names.back();
  }
}

TEST(FileNamesTest, EveryNameTheFileSystemHoldsHasCompanionsThatFitAndStayTheSame) {
  for (std::size_t bytes = 240; bytes <= 255; ++bytes) {
    const std::string name = NameOfBytes(bytes);
    const PartialNames companions = PartialNamesFor(name);
    EXPECT_LE(companions.record.size(), 255U) << bytes;
    EXPECT_LE(companions.staging.size(), 255U) << bytes;
    EXPECT_EQ(companions.record, companions.partial + ".meta");
    EXPECT_EQ(companions.staging, companions.partial + ".new");
    EXPECT_EQ(CheckFileName(companions.partial), NameVerdict::Safe) << companions.partial;
    EXPECT_EQ(PartialNamesFor(name).partial, companions.partial) << "a rerun finds it again";
  }
  EXPECT_EQ(PartialNamesFor("a.bin").partial, "a.bin.tmp") << "short names keep the usual ones";
  EXPECT_EQ(PartialNamesFor(NameOfBytes(246)).partial, NameOfBytes(246) + ".tmp");
  // Two long names with one head get two partial files; a cut never splits a character.
  const std::string head(240, 'x');
  EXPECT_NE(PartialNamesFor(head + "-first.bin").partial,
            PartialNamesFor(head + "-other.bin").partial);
#ifndef _WIN32
  // Linux counts bytes: 85 Chinese characters are 253 of them.
  const std::string chinese = std::string(1, 'x') + [] {
    std::string text;
    for (int i = 0; i < 84; ++i) text += "游";
    return text;
  }();  // 253 bytes, 85 characters
  const std::string partial = PartialNamesFor(chinese).partial;
  EXPECT_LE(partial.size() + 5, 255U);
  EXPECT_EQ(partial.substr(0, partial.find('~')).size() % 3, 1U) << "cut between characters";
#endif
}

}  // namespace
}  // namespace download
