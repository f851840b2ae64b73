/*
 * Builds small SMBIOS tables in memory and checks what the parser takes from them and what it
 * refuses. Table bytes paired with a version go to ReadSystemInformation and ReadBaseBoard, while
 * FindStructure and StructureString are also tried directly on damaged bytes. Refusal shows as an
 * empty result, a missing string as empty text and a missing UUID as zeros. The last test puts the
 * raw header in front of the structures and checks how ParseRawSmbiosData splits them.
 */
#include <gtest/gtest.h>

#include "identity/pieces.h"
#include "identity/smbios.h"
#include "smbios_builder.h"

namespace identity {
namespace {

using testing::BaseBoardBytes;
using testing::SmbiosBuilder;
using testing::SystemInformationBytes;

constexpr const char* kUuidText = "A0A1A2A3-A4A5A6A7-A8A9AAAB-ACADAEAF";
constexpr const char* kZeroUuid = "00000000-00000000-00000000-00000000";

// The system structure stands second, so finding it means stepping over the BIOS structure and its
// strings.
std::vector<std::uint8_t> TypicalTable() {
  return SmbiosBuilder()
      .Add(0, {1, 2, 0, 0}, {"Vendor BIOS", "1.0"})
      .Add(1, SystemInformationBytes(), {"ACME", "Box 9", "v1", "SN1", "SKU", "Fam"})
      .Add(2, BaseBoardBytes(2, 4), {"ACME", "Board Z", "rev", "BS-77"})
      .Add(127, {}, {})
      .Table();
}

TEST(SmbiosSystemInformation, VersionTestsAsWritten) {
  struct Case {
    std::uint8_t major, minor;
    const char* manufacturer;
    const char* product;
    const char* uuid;
  };
  // Names appear from minor 1 and the UUID at 2.4 and 3.2, but not at 2.1 or 3.1. In 1.9 the high
  // minor does not make up for major 1.
  const Case cases[] = {
      {2, 0, "", "", kZeroUuid},
      {2, 1, "ACME", "Box 9", kZeroUuid},
      {2, 4, "ACME", "Box 9", kUuidText},
      {3, 0, "", "", kZeroUuid},  // minor 0 fails the minor test despite major 3
      {3, 1, "ACME", "Box 9", kZeroUuid},
      {3, 2, "ACME", "Box 9", kUuidText},
      {1, 9, "", "", kZeroUuid},
  };
  for (const auto& c : cases) {
    const FirmwareTable table{c.major, c.minor, TypicalTable()};
    const auto info = ReadSystemInformation(table);
    // A version that fails the test blanks the fields; the structure itself still counts as found.
    ASSERT_TRUE(info) << int(c.major) << "." << int(c.minor);
    EXPECT_EQ(info->manufacturer, c.manufacturer) << int(c.major) << "." << int(c.minor);
    EXPECT_EQ(info->productName, c.product) << int(c.major) << "." << int(c.minor);
    EXPECT_EQ(UuidPiece(info->uuid), c.uuid) << int(c.major) << "." << int(c.minor);
  }
}

TEST(SmbiosBaseBoard, BothStringsOrNeither) {
  const FirmwareTable full{2, 0, TypicalTable()};  // no version test for the board
  const auto board = ReadBaseBoard(full);
  ASSERT_TRUE(board);
  EXPECT_EQ(board->product, "Board Z");
  EXPECT_EQ(board->serial, "BS-77");

  // String number 0 means no string, so the board is refused although its product, number 2, is
  // "P".
  const FirmwareTable noSerial{3, 4,
                               SmbiosBuilder().Add(2, BaseBoardBytes(2, 0), {"M", "P"}).Table()};
  EXPECT_FALSE(ReadBaseBoard(noSerial));
}

TEST(SmbiosWalk, TableWithoutTypeAndMalformedTables) {
  const FirmwareTable noSystem{3, 4,
                               SmbiosBuilder().Add(2, BaseBoardBytes(1, 2), {"a", "b"}).Table()};
  EXPECT_FALSE(ReadSystemInformation(noSystem));

  auto shortLength = TypicalTable();
  // The header takes four bytes, so a length of 3 cannot lead to the next structure; the intact
  // type 1 behind it is not reached.
  shortLength[1] = 3;  // first structure claims a formatted length below the header
  EXPECT_FALSE(FindStructure(shortLength, 1));

  auto pastEnd = SmbiosBuilder().Add(1, SystemInformationBytes(), {"ACME"}).Table();
  // Here the wanted type matches at once, but its 255 formatted bytes would run past the table.
  pastEnd[1] = 0xFF;
  EXPECT_FALSE(FindStructure(pastEnd, 1));

  // The header itself cut off after a complete first structure.
  auto cutHeader = SmbiosBuilder().Add(0, {}, {}).Table();
  // Type and length are there, the two handle bytes are not.
  cutHeader.insert(cutHeader.end(), {1, 30});
  EXPECT_FALSE(FindStructure(cutHeader, 1));

  EXPECT_FALSE(FindStructure({}, 1));
}

TEST(SmbiosStrings, NumbersAndUnterminatedStrings) {
  auto table = SmbiosBuilder().Add(1, SystemInformationBytes(), {"ACME", "Box"}).Table();
  const auto found = FindStructure(table, 1);
  ASSERT_TRUE(found);
  EXPECT_EQ(StructureString(*found, 0), "");
  EXPECT_EQ(StructureString(*found, 1), "ACME");
  EXPECT_EQ(StructureString(*found, 2), "Box");
  EXPECT_EQ(StructureString(*found, 3), "");  // past the last string

  // Cut in the middle of the second string: the first is intact, the second is not used.
  table.resize(table.size() - 3);
  const auto cut = FindStructure(table, 1);
  ASSERT_TRUE(cut);
  EXPECT_EQ(StructureString(*cut, 1), "ACME");
  EXPECT_EQ(StructureString(*cut, 2), "");

  // Formatted part shorter than the fields: missing bytes count as zero, no read beyond.
  const auto tiny = SmbiosBuilder().Add(1, {1}, {"ACME"}).Table();
  // Version 2.8 admits names and UUID, so the blanks below come from the short structure alone.
  const FirmwareTable tinyTable{2, 8, tiny};
  const auto info = ReadSystemInformation(tinyTable);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->manufacturer, "ACME");
  EXPECT_EQ(info->productName, "");
  EXPECT_EQ(UuidPiece(info->uuid), kZeroUuid);
}

TEST(SmbiosRawData, HeaderGivesVersionAndTableStartsAtByte8) {
  // The length field says 9, yet the structures expected below are the whole remainder of the
  // buffer.
  std::vector<std::uint8_t> raw = {0, 3, 4, 0, 9, 0, 0, 0};
  // A header with nothing behind it is refused.
  EXPECT_FALSE(ParseRawSmbiosData(raw));
  const auto structures = TypicalTable();
  raw.insert(raw.end(), structures.begin(), structures.end());
  const auto table = ParseRawSmbiosData(raw);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->major, 3);
  EXPECT_EQ(table->minor, 4);
  EXPECT_EQ(table->structures, structures);
}

}  // namespace
}  // namespace identity
