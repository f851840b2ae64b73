// The Windows sources over recorded replies: each parsing step between a system call and the
// portable rules, checked without the hardware. The live sources are run once at the end.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fakes.h"
#include "identity/adapter.h"
#include "identity/disk.h"
#include "identity/fingerprint.h"
#include "identity/identity.h"
#include "identity/pieces.h"
#include "identity/smbios.h"
#include "identity/windows/adapter_source.h"
#include "identity/windows/disk_requests.h"
#include "identity/windows/firmware_source.h"

namespace identity::windows_host {
namespace {

using testing::FakeAdapters;
using testing::FakeDisk;
using testing::MakeIdentify;

// ---- Firmware table ----------------------------------------------------------------------

// The raw 'RSMB' table of a notebook (SMBIOS 3.2): the 8-byte header, then BIOS, system, base
// board and end-of-table structures.
const std::vector<std::uint8_t> kRecordedRsmb = {
    0x00, 0x03, 0x02, 0x00, 0xFD, 0x00, 0x00, 0x00, 0x00, 0x19, 0x00, 0x00, 0x01, 0x02, 0x00, 0xE8,
    0x00, 0x03, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x15, 0xFF,
    0xFF, 0x4C, 0x45, 0x4E, 0x4F, 0x56, 0x4F, 0x00, 0x4E, 0x32, 0x34, 0x45, 0x54, 0x35, 0x36, 0x57,
    0x20, 0x28, 0x31, 0x2E, 0x33, 0x31, 0x20, 0x29, 0x00, 0x30, 0x38, 0x2F, 0x30, 0x37, 0x2F, 0x32,
    0x30, 0x31, 0x39, 0x00, 0x00, 0x01, 0x1B, 0x01, 0x00, 0x01, 0x02, 0x03, 0x04, 0x4C, 0x3A, 0x1E,
    0x8B, 0x52, 0x11, 0xB2, 0x11, 0xA8, 0x5C, 0xB7, 0x2D, 0x41, 0x5E, 0x9A, 0x07, 0x06, 0x05, 0x06,
    0x4C, 0x45, 0x4E, 0x4F, 0x56, 0x4F, 0x00, 0x32, 0x30, 0x4C, 0x35, 0x43, 0x54, 0x4F, 0x31, 0x57,
    0x57, 0x00, 0x54, 0x68, 0x69, 0x6E, 0x6B, 0x50, 0x61, 0x64, 0x20, 0x54, 0x34, 0x38, 0x30, 0x00,
    0x50, 0x46, 0x31, 0x41, 0x42, 0x43, 0x44, 0x45, 0x00, 0x4C, 0x45, 0x4E, 0x4F, 0x56, 0x4F, 0x5F,
    0x4D, 0x54, 0x5F, 0x32, 0x30, 0x4C, 0x35, 0x5F, 0x42, 0x55, 0x5F, 0x54, 0x68, 0x69, 0x6E, 0x6B,
    0x5F, 0x46, 0x4D, 0x5F, 0x54, 0x68, 0x69, 0x6E, 0x6B, 0x50, 0x61, 0x64, 0x20, 0x54, 0x34, 0x38,
    0x30, 0x00, 0x54, 0x68, 0x69, 0x6E, 0x6B, 0x50, 0x61, 0x64, 0x20, 0x54, 0x34, 0x38, 0x30, 0x00,
    0x00, 0x02, 0x0F, 0x02, 0x00, 0x01, 0x02, 0x03, 0x04, 0x00, 0x09, 0x00, 0x03, 0x00, 0x0A, 0x00,
    0x4C, 0x45, 0x4E, 0x4F, 0x56, 0x4F, 0x00, 0x32, 0x30, 0x4C, 0x35, 0x43, 0x54, 0x4F, 0x31, 0x57,
    0x57, 0x00, 0x53, 0x44, 0x4B, 0x30, 0x4A, 0x34, 0x30, 0x36, 0x39, 0x37, 0x20, 0x57, 0x49, 0x4E,
    0x00, 0x4C, 0x31, 0x48, 0x46, 0x38, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x00, 0x00, 0x7F,
    0x04, 0x03, 0x00, 0x00, 0x00,
};

// Stands in for GetSystemFirmwareTable: answers from `table`, and can grow the table between
// the size question and the read as a hot-plugged device would.
struct FakeFirmwareFunction {
  std::vector<std::uint8_t> table;
  UINT growBeforeRead = 0;
  std::vector<DWORD> providersAsked;
  int calls = 0;
};
FakeFirmwareFunction* gFirmware = nullptr;

UINT WINAPI FakeGetSystemFirmwareTable(DWORD provider, DWORD tableId, PVOID buffer, DWORD size) {
  ++gFirmware->calls;
  gFirmware->providersAsked.push_back(provider);
  if (provider != kRawSmbiosProvider || tableId != 0) {
    return 0;
  }
  if (buffer != nullptr) {
    gFirmware->table.resize(gFirmware->table.size() + gFirmware->growBeforeRead);
  }
  const auto needed = static_cast<UINT>(gFirmware->table.size());
  if (buffer == nullptr || size < needed) {
    return needed;
  }
  std::memcpy(buffer, gFirmware->table.data(), needed);
  return needed;
}

TEST(WindowsFirmware, RecordedTableGivesTheSystemAndBoardPieces) {
  FakeFirmwareFunction fake{kRecordedRsmb, 0, {}, 0};
  gFirmware = &fake;
  const auto raw = ReadRawSmbios(&FakeGetSystemFirmwareTable);
  gFirmware = nullptr;
  ASSERT_TRUE(raw.has_value());
  EXPECT_EQ(*raw, kRecordedRsmb);
  EXPECT_EQ(fake.calls, 2);  // the size, then the table
  EXPECT_EQ(fake.providersAsked, std::vector<DWORD>(2, 0x52534D42u));

  const auto table = ParseRawSmbiosData(*raw);
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->major, 3);
  EXPECT_EQ(table->minor, 2);
  const auto system = ReadSystemInformation(*table);
  ASSERT_TRUE(system.has_value());
  EXPECT_EQ(system->manufacturer, "LENOVO");
  EXPECT_EQ(system->productName, "20L5CTO1WW");
  // Stored order, not the mixed-endian text form of a UUID.
  EXPECT_EQ(UuidPiece(system->uuid), "4C3A1E8B-5211B211-A85CB72D-415E9A07");
  const auto board = ReadBaseBoard(*table);
  ASSERT_TRUE(board.has_value());
  EXPECT_EQ(board->product, "20L5CTO1WW");
  EXPECT_EQ(board->serial, "L1HF81234567");
}

// The table Wine 8 synthesises in a container without DMI data (recorded with the firmware
// table function): version 2.4, a UUID but no strings, and a base board without strings.
const std::vector<std::uint8_t> kWineRsmb = {
    0x00, 0x02, 0x04, 0x00, 0x7B, 0x00, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF,
    0xFF, 0xFF, 0x00, 0x00, 0x01, 0x1B, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3D, 0x12, 0x19,
    0xC7, 0xC4, 0xC5, 0x40, 0x4A, 0xAA, 0x1F, 0x6D, 0x2A, 0x48, 0xAD, 0xFD, 0xA4, 0x02, 0x00,
    0x00, 0x00, 0x00, 0x03, 0x15, 0x02, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x02, 0x02,
    0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x02, 0x0F, 0x03, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x02, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x20, 0x14,
    0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x7F, 0x04, 0x05, 0x00, 0x00, 0x00};

TEST(WindowsFirmware, WineTableGivesOnlyTheUuid) {
  const auto table = ParseRawSmbiosData(kWineRsmb);
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->major, 2);
  EXPECT_EQ(table->minor, 4);
  const auto system = ReadSystemInformation(*table);
  ASSERT_TRUE(system.has_value());
  EXPECT_EQ(system->manufacturer, "");
  EXPECT_EQ(system->productName, "");
  EXPECT_EQ(UuidPiece(system->uuid), "3D1219C7-C4C5404A-AA1F6D2A-48ADFDA4");
  EXPECT_FALSE(ReadBaseBoard(*table).has_value());
}

TEST(WindowsFirmware, UnusableAnswersGiveNoTable) {
  EXPECT_FALSE(ReadRawSmbios(nullptr).has_value()) << "function missing (before Vista SP1)";
  const struct {
    const char* what;
    std::vector<std::uint8_t> table;
    UINT grow;
  } cases[] = {
      {"no table at all", {}, 0},
      {"below a header and one structure header", std::vector<std::uint8_t>(11, 0), 0},
      {"table grew between the two calls", kRecordedRsmb, 16},
  };
  for (const auto& c : cases) {
    FakeFirmwareFunction fake{c.table, c.grow, {}, 0};
    gFirmware = &fake;
    EXPECT_FALSE(ReadRawSmbios(&FakeGetSystemFirmwareTable).has_value()) << c.what;
    gFirmware = nullptr;
  }
}

// ---- Disk requests and replies -------------------------------------------------------------

TEST(WindowsDisk, SmartIdentifyRequestLayout) {
  const struct {
    int drive;
    std::uint8_t map;
    std::uint8_t driveHead;
    std::uint8_t command;
  } cases[] = {
      {0, 0x01, 0xA0, 0xEC},                         // ATA master
      {1, 0x22, 0xB0, 0xA1},                         // bit 5: drive 1 is ATAPI
      {2, 0x14, 0xA0, 0xEC},                         // bit 4 marks drive 0, not drive 2
      {3, 0x88, 0xB0, 0xA1}, {9, 0xFF, 0xB0, 0xEC},  // no ATAPI bit beyond the four IDE positions
  };
  for (const auto& c : cases) {
    const auto request = BuildSmartIdentifyRequest(c.drive, c.map);
    std::array<std::uint8_t, 33> expected{};
    expected[1] = 0x02;  // buffer size 512, little-endian
    expected[5] = 1;     // one sector
    expected[9] = c.driveHead;
    expected[10] = c.command;
    expected[12] = static_cast<std::uint8_t>(c.drive);
    EXPECT_EQ(request, expected) << "drive " << c.drive;
  }
  const std::uint8_t version[24] = {1, 0, 1, 0x0F};
  EXPECT_EQ(IdeDeviceMap(version), 0x0F);
}

// A SMART reply as the driver fills it: 16 bytes of output header, then the IDENTIFY data of a
// drive whose serial field is right-aligned with leading blanks.
std::vector<std::uint8_t> SmartReply(const IdentifyBlock& block) {
  std::vector<std::uint8_t> reply(kSmartReplySize, 0);
  reply[0] = 0x00;
  reply[1] = 0x02;  // 512 bytes follow
  std::copy(block.begin(), block.end(), reply.begin() + 16);
  return reply;
}

TEST(WindowsDisk, SmartReplyGivesSerialAndModel) {
  const auto block = MakeIdentify("     WD-WCC4N7HJ2K9L", "WDC WD10EZEX-08WN4A0");
  const auto reply = SmartReply(block);
  const auto read = IdentifyFromSmartReply(reply);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, block);
  FakeDisk disk;
  disk.smart = {*read};
  const DiskIdentity identity = ReadDiskIdentity(&disk);
  // The leading blanks of the ATA field stay; the first character is a blank but the
  // twentieth is a digit, so the serial is accepted.
  EXPECT_EQ(identity.serial, "     WD-WCC4N7HJ2K9L");
  EXPECT_EQ(identity.model, "WDC WD10EZEX-08WN4A0");
  EXPECT_EQ(identity.method, DiskMethod::kSmart);

  EXPECT_FALSE(IdentifyFromSmartReply(std::span(reply).first(527)).has_value());
}

TEST(WindowsDisk, MiniportRequestLayoutAndReply) {
  const auto request = BuildMiniportIdentifyRequest(1);
  ASSERT_EQ(request.size(), kMiniportBufferSize);
  const std::uint8_t header[] = {28,  0,   0,    0,    'S',  'C',  'S',  'I',  'D',  'I',
                                 'S', 'K', 0x10, 0x27, 0,    0,    0x01, 0x05, 0x1B, 0,
                                 0,   0,   0,    0,    0x11, 0x02, 0,    0};
  EXPECT_EQ(std::vector<std::uint8_t>(request.begin(), request.begin() + 28),
            std::vector<std::uint8_t>(std::begin(header), std::end(header)));
  EXPECT_EQ(request[38], 0xEC);
  EXPECT_EQ(request[40], 1);
  // Nothing else is set in what is sent.
  std::size_t setBytes = 0;
  for (std::size_t i = 28; i < kMiniportRequestSent; ++i) setBytes += request[i] != 0;
  EXPECT_EQ(setBytes, 2u);

  std::vector<std::uint8_t> reply = request;
  const auto block = MakeIdentify("Z1D2ABCD", "ST1000DM003-1SB102");
  std::copy(block.begin(), block.end(), reply.begin() + 44);
  const auto read = IdentifyFromMiniportReply(reply);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, block);
  // Byte 98 of the reply is the low byte of word 27: the model's first pair.
  EXPECT_EQ(reply[98], 'T');
}

// A storage device descriptor as a SATA driver returns it: version and size, type bytes,
// the four text offsets, bus type 11 (SATA), then the texts. The serial is the hexadecimal
// text of the ATA serial field, pairs still swapped.
std::vector<std::uint8_t> RecordedDescriptor() {
  std::vector<std::uint8_t> reply(kDescriptorReplySize, 0);
  const std::uint8_t head[] = {0x28, 0, 0, 0, 0x9C, 0, 0, 0,
                               0,    0, 0, 1, 0,    0, 0, 0,  // no vendor text
                               0x28, 0, 0, 0,                 // product at 40
                               0x42, 0, 0, 0,                 // revision at 66
                               0x4B, 0, 0, 0,                 // serial at 75
                               0x0B, 0, 0, 0};                // bus type SATA
  std::copy(std::begin(head), std::end(head), reply.begin());
  const auto put = [&reply](std::size_t at, const char* text) {
    std::memcpy(reply.data() + at, text, std::strlen(text) + 1);
  };
  put(40, "Samsung SSD 860 EVO 500GB");
  put(66, "RVT04B6Q");
  put(75, "3353325a424e4b30323134333635204120202020");
  return reply;
}

TEST(WindowsDisk, RecordedDescriptorDecodesProductAndSerial) {
  const auto reply = RecordedDescriptor();
  const auto descriptor = DescriptorFromReply(reply, 0x9C);
  ASSERT_EQ(descriptor.size(), 0x9Cu);
  EXPECT_EQ(DescriptorText(descriptor, 16, false), "Samsung SSD 860 EVO 500GB");
  // Hexadecimal digits decoded first, then the pairs swapped back: the ATA character order.
  EXPECT_EQ(DescriptorText(descriptor, 24, true), "S3Z2NB0K123456A");
  FakeDisk disk;
  disk.descriptors = {descriptor};
  const DiskIdentity identity = ReadDiskIdentity(&disk);
  EXPECT_EQ(identity.serial, "S3Z2NB0K123456A");
  EXPECT_EQ(identity.model, "Samsung SSD 860 EVO 500GB");
  EXPECT_EQ(identity.method, DiskMethod::kDescriptor);

  // What the driver did not write is not read: a reply cut before the serial has none.
  const auto cut = DescriptorFromReply(reply, 75);
  EXPECT_EQ(DescriptorText(cut, 24, true), "");
  EXPECT_EQ(DescriptorFromReply(reply, 20000).size(), kDescriptorReplySize);
}

// ---- Adapter list --------------------------------------------------------------------------

IP_ADAPTER_INFO Adapter(DWORD index, UINT type, std::vector<std::uint8_t> address) {
  IP_ADAPTER_INFO info{};
  info.Index = index;
  info.Type = type;
  info.AddressLength = static_cast<UINT>(address.size());
  std::copy(address.begin(), address.end(), info.Address);
  return info;
}

TEST(WindowsAdapters, AdapterTableKeepsEthernetInInterfaceOrder) {
  // The table of a notebook as GetAdaptersInfo links it: VMware's host adapter, the wireless
  // adapter, a disconnected Ethernet adapter without an address, the built-in Ethernet and a
  // tunnel adapter with an 8-byte address.
  std::vector<IP_ADAPTER_INFO> table = {
      Adapter(17, MIB_IF_TYPE_ETHERNET, {0x00, 0x50, 0x56, 0xC0, 0x00, 0x08}),
      Adapter(12, IF_TYPE_IEEE80211, {0xA4, 0x34, 0xD9, 0x11, 0x22, 0x33}),
      Adapter(9, MIB_IF_TYPE_ETHERNET, {0, 0, 0, 0, 0, 0}),
      Adapter(14, MIB_IF_TYPE_ETHERNET, {0x8C, 0x16, 0x45, 0xAA, 0xBB, 0xCC}),
      Adapter(3, IF_TYPE_TUNNEL, {0, 0, 0, 0, 0, 0, 0, 0xE0}),
      Adapter(2, MIB_IF_TYPE_ETHERNET, {0x02, 0x00}),
  };
  for (std::size_t i = 0; i + 1 < table.size(); ++i) table[i].Next = &table[i + 1];

  const auto records = WalkAdapterInfo(table.data());
  ASSERT_EQ(records.size(), table.size());
  EXPECT_EQ(records[4].address.size(), 8u);
  const auto addresses = EthernetAddresses(records);
  const std::vector<MacAddress> expected = {{0x8C, 0x16, 0x45, 0xAA, 0xBB, 0xCC},
                                            {0x00, 0x50, 0x56, 0xC0, 0x00, 0x08}};
  EXPECT_EQ(addresses, expected);

  // The choice: the physical adapter, and NetBIOS is not asked.
  FakeAdapters source;
  source.snmp = addresses;
  const auto choice = PickAdapterAddress(&source);
  ASSERT_TRUE(choice.has_value());
  EXPECT_EQ(AddressPiece(choice->address), "8C-16-45-AA-BB-CC");
  EXPECT_EQ(source.netbiosAsked, 0);

  EXPECT_TRUE(WalkAdapterInfo(nullptr).empty());
}

TEST(WindowsAdapters, NetbiosEnumerationAndStatus) {
  const struct {
    const char* what;
    std::vector<std::uint8_t> reply;
    std::vector<std::uint8_t> numbers;
  } cases[] = {
      {"two adapters", {2, 0, 3, 7}, {0, 3}},
      {"none", {0, 5}, {}},
      {"count beyond the reply", {5, 1, 2}, {1, 2}},
      {"empty reply", {}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LanaNumbers(c.reply), c.numbers) << c.what;
  }
  const std::uint8_t status[] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 3, 1};
  const auto address = AddressFromAdapterStatus(status);
  ASSERT_TRUE(address.has_value());
  EXPECT_EQ(AddressPiece(*address), "00-1A-2B-3C-4D-5E");
  EXPECT_FALSE(AddressFromAdapterStatus(std::span(status).first(5)).has_value());
}

// ---- This machine ----------------------------------------------------------------------------

TEST(WindowsMachine, FingerprintIsStableAndItsDigestIsTheUserId) {
  const std::string first = BuildFingerprint();
  const std::string second = BuildFingerprint();
  EXPECT_EQ(first, second);
  const auto pieces = ReadFingerprintPieces();
  EXPECT_EQ(JoinFingerprint(pieces), first);
  const std::string id = MakeUserId(first);
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(id, MakeUserId(second));
}

}  // namespace
}  // namespace identity::windows_host
