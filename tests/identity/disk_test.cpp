/*
 * Tests how raw disk replies become a serial and a model. IdentifyText reads fixed words of an
 * IDENTIFY block, DescriptorText follows an offset stored inside a storage descriptor, and
 * IsAcceptableSerial decides whether a serial may be used. ReadDiskIdentity puts them together,
 * asking SMART first, then the miniport, then the descriptors. FakeDisk supplies the replies and
 * counts some of the questions, so a test can also see where the search stopped.
 */
#include <gtest/gtest.h>

#include "fakes.h"
#include "identity/disk.h"

namespace identity {
namespace {

using testing::FakeDisk;
using testing::MakeDescriptor;
using testing::MakeIdentify;

// The serial occupies 10 words from word 10, which is 20 characters; the model below uses 20 words
// from word 27.
std::string SerialOf(const IdentifyBlock& block) { return IdentifyText(block, 10, 10); }

TEST(DiskIdentify, SerialKeepsLeadingSpacesAndLosesTrailingOnes) {
  EXPECT_EQ(SerialOf(MakeIdentify("     WD-WCC4N1234567", "")), "     WD-WCC4N1234567");
  EXPECT_EQ(SerialOf(MakeIdentify("S3Z9NB0K", "")), "S3Z9NB0K");
  EXPECT_EQ(SerialOf(MakeIdentify("  AB12  ", "")), "  AB12");
  // All spaces: index 0 stays, the rest is removed.
  EXPECT_EQ(SerialOf(MakeIdentify("", "")), " ");
  EXPECT_EQ(IdentifyText(MakeIdentify("x", "Samsung SSD 860 EVO 500GB"), 27, 20),
            "Samsung SSD 860 EVO 500GB");
}

TEST(DiskAcceptance, FirstOrTwentiethCharacterMustBeLetterOrDigit) {
  EXPECT_TRUE(IsAcceptableSerial("A"));
  // This serial is exactly 20 characters: the first is a blank, but the one at index 19 is '7',
  // which is enough. The next case differs only in having '-' there.
  EXPECT_TRUE(IsAcceptableSerial("     WD-WCC4N1234567"));
  EXPECT_FALSE(IsAcceptableSerial("     WD-WCC4N123456-"));
  EXPECT_FALSE(IsAcceptableSerial("  AB12"));  // the trailing character went with the spaces
  EXPECT_FALSE(IsAcceptableSerial(" "));
  EXPECT_FALSE(IsAcceptableSerial(""));
  EXPECT_FALSE(IsAcceptableSerial("\xC3\x89T1"));  // non-ASCII letters do not count
}

TEST(DiskDescriptor, HexPlainSwapAndTrim) {
  struct Case {
    const char* what;
    std::string text;
    bool swap;
    std::string expected;
  };
  // The text is tried as hex pairs first and taken as it stands if that fails; swapping comes next
  // and trimming last. In the first case the hex gives "  DWW-CCN4", the swap of each pair gives "
  // WD-WCC4N", and the trim removes the two blanks. "ABCDE" consists of hex digits, but 0xAB is
  // not printable, so it stays plain and the swap drops the unpaired E.
  const Case cases[] = {
      {"hex of the ATA field, then swap", "20204457572d43434e34", true, "WD-WCC4N"},
      {"hex, upper-case digits, a blank counts as 0", "4A2 4B", false, "J K"},
      {"not hex: plain", "WD-WCC4N1234567", false, "WD-WCC4N1234567"},
      {"plain with swap", "DWW-CCN4", true, "WD-WCC4N"},
      {"odd length loses last character", "ABCDE", true, "BADC"},
      {"hex with a formed zero ends there", "41420043", false, "AB"},
      {"hex unpaired last digit dropped", "41424", false, "AB"},
      {"hex forming an unprintable byte: plain", "0141", false, "0141"},
      {"plain with an unprintable byte: empty", "AB\x01Z", false, ""},
      {"trimmed at both ends", "  Model X  ", false, "Model X"},
      {"blanks read as hex zeros: empty", "   ", false, ""},
      {"hex of blanks gives blanks, kept", "202020", false, "   "},
  };
  for (const auto& c : cases) {
    // The product text is reached through the offset stored at byte 16; without a serial, the
    // offset at byte 24 stays 0.
    const auto buffer = MakeDescriptor(c.text, std::nullopt);
    EXPECT_EQ(DescriptorText(buffer, 16, c.swap), c.expected) << c.what;
  }
}

TEST(DiskDescriptor, OffsetsOutsideTheReplyGiveEmptyText) {
  auto buffer = MakeDescriptor("Model", std::nullopt);
  EXPECT_EQ(DescriptorText(buffer, 24, true), "");  // offset 0
  // Offsets are little-endian, so these four bytes make 0x7FFFFFFF; changing the last one to 0xFF
  // makes it -1 as a signed number. Both bounds have to be checked.
  buffer[16] = 0xFF;
  buffer[17] = 0xFF;
  buffer[18] = 0xFF;
  buffer[19] = 0x7F;  // far past the end
  EXPECT_EQ(DescriptorText(buffer, 16, false), "");
  buffer[19] = 0xFF;  // negative
  EXPECT_EQ(DescriptorText(buffer, 16, false), "");
  EXPECT_EQ(DescriptorText(std::vector<std::uint8_t>(10, 0), 16, false), "");  // short reply

  // A text running to the end of the reply without its zero byte.
  auto unterminated = MakeDescriptor("Model", std::nullopt);
  // Removes the zero byte MakeDescriptor appended, so only the buffer size can end the text.
  unterminated.pop_back();
  EXPECT_EQ(DescriptorText(unterminated, 16, false), "Model");
}

TEST(DiskDescriptor, LongTextsAreCutAt999Bytes) {
  const auto plain = MakeDescriptor(std::string(5000, 'M'), std::nullopt);
  EXPECT_EQ(DescriptorText(plain, 16, false), std::string(999, 'M'));
  std::string hex;
  // "4d" is 'M', so 6000 hex digits stand for 3000 characters. The limit applies to the decoded
  // text: cutting the digits at 999 would leave only 499 characters.
  for (int i = 0; i < 3000; ++i) hex += "4d";
  const auto hexBuffer = MakeDescriptor(hex, std::nullopt);
  EXPECT_EQ(DescriptorText(hexBuffer, 16, false), std::string(999, 'M'));
  // 999 characters swapped: odd, so the last one goes.
  EXPECT_EQ(DescriptorText(plain, 16, true), std::string(998, 'M'));
}

TEST(DiskMethods, FirstAcceptedSerialInMethodAndDriveOrderWins) {
  FakeDisk disk;
  // The blank serial of the first drive is rejected, but the search goes on to the next drive of
  // the same method.
  disk.smart = {MakeIdentify("", "Blank"), MakeIdentify("SER1", "Model 1"),
                MakeIdentify("SER2", "Model 2")};
  disk.descriptors = {MakeDescriptor("Desc", "ESRD")};
  const auto found = ReadDiskIdentity(&disk);
  EXPECT_EQ(found.serial, "SER1");
  EXPECT_EQ(found.model, "Model 1");
  EXPECT_EQ(found.method, DiskMethod::kSmart);
  EXPECT_EQ(disk.miniportAsked, 0);
}

TEST(DiskMethods, SmartAnsweringButRejectedStopsTheSearch) {
  FakeDisk disk;
  // An empty list means that a method did not answer. A list holding only rejected serials is
  // still an answer, so neither later method is asked, although the descriptor holds a usable
  // serial.
  disk.smart = {MakeIdentify("   ", "Model")};
  disk.descriptors = {MakeDescriptor("Desc", "ESRD")};
  const auto found = ReadDiskIdentity(&disk);
  EXPECT_EQ(found.method, DiskMethod::kNone);
  EXPECT_EQ(found.serial, "");
  EXPECT_EQ(disk.miniportAsked, 0);
  EXPECT_EQ(disk.descriptorsAsked, 0);
}

TEST(DiskMethods, MiniportBlocksWithoutModelAreNotAnswers) {
  FakeDisk disk;
  auto noModel = MakeIdentify("MINI1", "Mo");
  // MakeIdentify put the 'o' of "Mo" in this byte. The 'M' in byte 55 stays, so the low byte alone
  // marks the slot as empty.
  noModel[54] = 0;  // low byte of word 27: an empty slot, ignored
  disk.miniport = {noModel};
  // Descriptor serials are read with each pair swapped: "ESDR" becomes "SERD". The first drive is
  // accepted, so "THORE" is not used.
  disk.descriptors = {MakeDescriptor("Desc", "ESDR"), MakeDescriptor("Other", "THORE")};
  auto found = ReadDiskIdentity(&disk);
  EXPECT_EQ(found.method, DiskMethod::kDescriptor);
  EXPECT_EQ(found.serial, "SERD");
  EXPECT_EQ(found.model, "Desc");

  // With this block the miniport counts as having answered, which shuts out the descriptors that
  // supplied "SERD" a moment ago.
  disk.miniport.push_back(MakeIdentify("   ", "Mini Model"));  // answers, rejected
  found = ReadDiskIdentity(&disk);
  EXPECT_EQ(found.method, DiskMethod::kNone);

  disk.miniport.push_back(MakeIdentify("MINI2", "Mini Model 2"));
  found = ReadDiskIdentity(&disk);
  EXPECT_EQ(found.method, DiskMethod::kMiniport);
  EXPECT_EQ(found.serial, "MINI2");
}

TEST(DiskMethods, DescriptorSerialOfBlanksIsRejected) {
  FakeDisk disk;
  // Four blanks read as two zero hex pairs and so give an empty serial; the second drive has no
  // serial at all.
  disk.descriptors = {MakeDescriptor("Model", "    "), MakeDescriptor("Model 2", std::nullopt)};
  EXPECT_EQ(ReadDiskIdentity(&disk).method, DiskMethod::kNone);
  EXPECT_EQ(ReadDiskIdentity(nullptr).method, DiskMethod::kNone);
}

}  // namespace
}  // namespace identity
