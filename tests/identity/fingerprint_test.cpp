/*
 * Tests how twelve pieces from the processor, firmware, disk, volume and adapters are joined with
 * blanks into one text. The order and the placeholders matter to the last character, because
 * MakeUserId digests this text and any change gives another id. Machine owns a full set of fakes,
 * and its Sources method hands out pointers to them. A test alters the machine, then compares the
 * whole text or single pieces.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "fakes.h"
#include "identity/fingerprint.h"
#include "identity/user_id.h"
#include "smbios_builder.h"

namespace identity {
namespace {

using namespace identity::testing;

// A complete fake machine; each test takes away what it needs to.
struct Machine {
  FakeProcessor cpu;
  FakeDescription registry;
  FakeFirmware firmware;
  FakeDisk disk;
  FakeVolume volume;
  FakeAdapters adapters;

  Machine() {
    // The text takes 42 bytes and the rest of the array is zero, which is what ends the brand when
    // it is decoded.
    const char brand[48] = "   Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz";
    for (std::uint32_t leaf = 0; leaf < 3; ++leaf) {
      std::uint32_t r[4];
      std::memcpy(r, brand + 16 * leaf, 16);
      cpu.leaves[0x80000002 + leaf] = {r[0], r[1], r[2], r[3]};
    }
    // These two leaves report the highest extended and standard leaf. They must cover 0x80000004
    // and 1, or the brand and signature leaves are not used.
    cpu.leaves[0x80000000] = {0x80000008, 0, 0, 0};
    cpu.leaves[0] = {0x16, 0, 0, 0};
    // Decodes to family 6, model 0x9E = 158 (extended model 9, model 14) and stepping 10.
    cpu.leaves[1] = {0x000906EA, 0, 0, 0xBFEBFBFF};
    firmware.table = FirmwareTable{
        2, 8,
        SmbiosBuilder()
            .Add(1, SystemInformationBytes(), {"ACME", "Box 9", "v1", "SN1", "SKU", "Fam"})
            .Add(2, BaseBoardBytes(2, 4), {"ACME", "Board Z", "rev", "BS-77"})
            .Table()};
    disk.smart = {MakeIdentify("     WD-WCC4N1234567", "WDC WD10EZEX-08WN4A0")};
    volume.serial = 0xA2C3E4F1;
    adapters.snmp = std::vector<MacAddress>{{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}};
  }

  // The result points into this object, so it is valid only while the Machine lives, and later
  // changes to the fakes show through it.
  FingerprintSources Sources() const {
    FingerprintSources s;
    s.processor = &cpu;
    s.description = &registry;
    s.firmware = {&firmware};
    s.disk = &disk;
    s.volume = &volume;
    s.adapters = &adapters;
    return s;
  }
};

TEST(Fingerprint, AllPiecesInOrder) {
  const Machine machine;
  // The serial keeps its five leading blanks, so six blanks follow "BS-77", one of them the
  // separator.
  EXPECT_EQ(BuildFingerprint(machine.Sources()),
            "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz Family 6 Model 158 Stepping 10 BFEBFBFF "
            "ACME Box 9 A0A1A2A3-A4A5A6A7-A8A9AAAB-ACADAEAF Board Z BS-77 "
            "     WD-WCC4N1234567 WDC WD10EZEX-08WN4A0 A2C3E4F1 00-1A-2B-3C-4D-5E");
}

TEST(Fingerprint, NothingAnswers) {
  // Pieces 3 to 9 give "Unknown...", the flags and the volume serial give "0", and the adapter
  // piece is empty, which leaves the final blank.
  const std::string expected =
      "unknown unknown 0 Unknown... Unknown... Unknown... Unknown... Unknown... Unknown... "
      "Unknown... 0 ";
  EXPECT_EQ(BuildFingerprint(FingerprintSources{}), expected);
  EXPECT_EQ(MakeUserId(expected).size(), 32u);
}

TEST(Fingerprint, PartialAnswers) {
  Machine machine;
  machine.adapters.snmp.reset();
  machine.volume.serial = 1;
  machine.cpu.leaves.erase(1);             // leaf 1 raises: no signature, no flags
  machine.cpu.leaves[0x80000002].eax = 0;  // brand cut at its first byte: empty
  const std::string text = BuildFingerprint(machine.Sources());
  // The brand was read but is empty, giving "Unknown..."; the signature could not be read at all,
  // giving "unknown".
  EXPECT_TRUE(text.starts_with("Unknown... unknown 0 ACME ")) << text;
  EXPECT_TRUE(text.ends_with(" WDC WD10EZEX-08WN4A0 1 ")) << text;
}

TEST(Fingerprint, FirmwareWithoutSystemInformationAndFirstSourceWins) {
  Machine machine;
  FakeFirmware silent;
  FakeFirmware second;
  second.table =
      FirmwareTable{3, 0, SmbiosBuilder().Add(2, BaseBoardBytes(2, 0), {"M", "P"}).Table()};
  FingerprintSources sources = machine.Sources();
  // The silent source is passed over and the second one is used, although it has no system
  // structure. The complete third table does not fill the gap, and even the board pieces stay
  // unknown.
  sources.firmware = {&silent, &second, &machine.firmware};
  const auto pieces = CollectFingerprintPieces(sources);
  for (std::size_t i = 3; i <= 7; ++i) {
    EXPECT_EQ(pieces[i].text, "Unknown...") << i;
  }
  EXPECT_EQ(pieces[3].source, "none");

  // Version 2.0 with a system structure: strings unknown, UUID all zero.
  machine.firmware.table->minor = 0;
  const auto old = CollectFingerprintPieces(machine.Sources());
  EXPECT_EQ(old[3].text, "Unknown...");
  EXPECT_EQ(old[4].text, "Unknown...");
  EXPECT_EQ(old[5].text, "00000000-00000000-00000000-00000000");
  // The board structure in the same table is still read at this version.
  EXPECT_EQ(old[6].text, "Board Z");
}

TEST(Fingerprint, PiecesNameTheirSources) {
  const Machine machine;
  const auto pieces = CollectFingerprintPieces(machine.Sources());
  EXPECT_EQ(pieces[0].source, "fake cpuid");
  EXPECT_EQ(pieces[3].source, "fake firmware");
  // For the disk and the adapters the source is the name of the method that answered.
  EXPECT_EQ(pieces[8].source, "smart");
  EXPECT_EQ(pieces[10].source, "fake volume");
  EXPECT_EQ(pieces[11].source, "snmp");
  EXPECT_EQ(JoinFingerprint(pieces), BuildFingerprint(machine.Sources()));
}

}  // namespace
}  // namespace identity
