/*
 * Tests the Linux sources on files instead of the live system. Parsers get fixture text or
 * literals, while the sources take their root paths as arguments, so a TempTree can play /sys,
 * /proc, /dev and the udev database. Several tests follow a value all the way from the kernel's
 * text form to the decoded result. The last test reads the machine it runs on and therefore checks
 * only that the answer repeats.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "identity/disk.h"
#include "identity/identity.h"
#include "identity/linux/adapter_source.h"
#include "identity/linux/disk_source.h"
#include "identity/linux/file_util.h"
#include "identity/linux/firmware_source.h"
#include "identity/linux/processor_sources.h"
#include "identity/linux/volume_source.h"

namespace identity::linux_host {
namespace {

namespace fs = std::filesystem;

// The build passes the fixture directory in as a string macro.
const std::string kFixtures = TARNWICK_IDENTITY_FIXTURES;

std::string Fixture(const std::string& name) { return *ReadText(kFixtures + "/" + name); }

// A scratch directory tree standing in for /sys, removed afterwards.
class TempTree {
 public:
  TempTree() {
    // mkdtemp replaces the X characters in place, so this has to be a writable array. Each tree
    // gets a directory of its own, which keeps tests from seeing each other's files.
    char pattern[] = "/tmp/tarnwick-identity-XXXXXX";
    root_ = ::mkdtemp(pattern);
  }
  // Symbolic links in the tree are removed themselves, not followed.
  ~TempTree() { fs::remove_all(root_); }
  const std::string& Root() const { return root_; }
  void Write(const std::string& relative, const std::string& content) const {
    // The relative path must not begin with a slash: joining an absolute path would discard the
    // root and write outside the tree.
    const fs::path path = fs::path(root_) / relative;
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the content can be read at once.
    // Writing to an existing path replaces the old content.
    std::ofstream(path, std::ios::binary) << content;
  }
  void Dir(const std::string& relative) const {
    fs::create_directories(fs::path(root_) / relative);
  }

 private:
  std::string root_;
};

TEST(LinuxCpuinfo, FirstProcessorGivesNameAndIdentifier) {
  const auto x86 = ParseCpuinfo(Fixture("cpuinfo_x86.txt"), "x86_64");
  // The leading blanks stay in the parsed name; CollapseSpaces removes them later. The identifier
  // begins with the architecture passed in, which SignatureFromIdentifier cuts off again.
  EXPECT_EQ(x86.name, "  Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz");
  EXPECT_EQ(x86.identifier, "x86_64 Family 6 Model 158 Stepping 10");
  const auto arm = ParseCpuinfo(Fixture("cpuinfo_arm.txt"), "aarch64");
  EXPECT_FALSE(arm.name);
  EXPECT_FALSE(arm.identifier);
}

TEST(LinuxFirmware, EntryPointVersions) {
  const auto bytes = [](std::string s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
  // The explicit lengths keep the zero bytes, which would otherwise end the literals. Major and
  // minor are bytes 7 and 8 after "_SM3_", and bytes 6 and 7 after "_SM_". The "_DMI_" form packs
  // both into byte 14, so 0x26 means 2.6.
  auto sm3 = bytes(std::string("_SM3_\x12\x18\x03\x02\x00", 10));
  auto sm2 = bytes(std::string("_SM_\x55\x1f\x02\x08\x00", 9));
  auto dmi = bytes(std::string("_DMI_\0\0\0\0\0\0\0\0\0\x26", 15));
  EXPECT_EQ(ParseEntryPointVersion(sm3)->major, 3);
  EXPECT_EQ(ParseEntryPointVersion(sm3)->minor, 2);
  EXPECT_EQ(ParseEntryPointVersion(sm2)->major, 2);
  EXPECT_EQ(ParseEntryPointVersion(sm2)->minor, 8);
  EXPECT_EQ(ParseEntryPointVersion(dmi)->major, 2);
  EXPECT_EQ(ParseEntryPointVersion(dmi)->minor, 6);
  // The anchor alone is not enough: the data ends before the version bytes.
  EXPECT_FALSE(ParseEntryPointVersion(bytes("_SM3_")));
  EXPECT_FALSE(ParseEntryPointVersion(bytes("garbage")));

  TempTree tree;
  EXPECT_FALSE(SysfsFirmwareSource(tree.Root()).Read());  // unreadable: no answer
  tree.Write("smbios_entry_point", std::string(sm3.begin(), sm3.end()));
  // One structure without strings: type, length 4, a two-byte handle and two closing zeros, 6
  // bytes in all.
  tree.Write("DMI", std::string("\x7f\x04\x00\x00\x00\x00", 6));
  const auto table = SysfsFirmwareSource(tree.Root()).Read();
  ASSERT_TRUE(table);
  EXPECT_EQ(table->major, 3);
  EXPECT_EQ(table->structures.size(), 6u);
}

TEST(LinuxAdapters, ListsFromSysClassNet) {
  // Either letter case is accepted, but there must be six parts, separated by colons.
  EXPECT_EQ(ParseMacAddress("02:fc:00:0A:ff:01"), (MacAddress{0x02, 0xFC, 0x00, 0x0A, 0xFF, 0x01}));
  EXPECT_FALSE(ParseMacAddress("02:fc:00:0a:ff"));
  EXPECT_FALSE(ParseMacAddress("02-fc-00-0a-ff-01"));

  TempTree net;
  const auto adapter = [&net](const std::string& name, const std::string& type, int index,
                              const std::string& address, bool device, bool wireless) {
    net.Write(name + "/type", type + "\n");
    net.Write(name + "/ifindex", std::to_string(index) + "\n");
    net.Write(name + "/address", address + "\n");
    if (device) net.Dir(name + "/device");
    if (wireless) net.Dir(name + "/wireless");
  };
  adapter("lo", "772", 1, "00:00:00:00:00:00", false, false);
  adapter("wlan0", "1", 3, "aa:aa:aa:aa:aa:aa", true, true);
  adapter("eth1", "1", 12, "00:1a:2b:3c:4d:02", true, false);
  adapter("eth0", "1", 2, "00:1a:2b:3c:4d:01", true, false);
  adapter("veth9", "1", 9, "46:00:00:00:00:09", false, false);
  adapter("dummy", "1", 5, "00:00:00:00:00:00", true, false);

  const SysfsAdapterSource source(net.Root());
  // Only wired adapters with a device and a real address remain. lo has another type, wlan0 is
  // wireless, veth9 has no device, and dummy has an all-zero address. eth0 with index 2 precedes
  // eth1 with index 12, whereas comparing the indexes as text would put "12" first.
  EXPECT_EQ(*source.SnmpAddresses(),
            (std::vector<MacAddress>{{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x01},
                                     {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x02}}));
  // This wider list keeps five of the six entries, yet it begins with eth0 and not with lo, which
  // has the lowest index.
  EXPECT_EQ(source.NetbiosAddresses()->size(), 5u);
  EXPECT_EQ(source.NetbiosAddresses()->front(), (MacAddress{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x01}));
  // A directory that cannot be read gives no value, not an empty list.
  EXPECT_FALSE(SysfsAdapterSource(net.Root() + "/missing").SnmpAddresses());
}

TEST(LinuxDisks, OrderAndDescriptorRoundTrip) {
  TempTree sys;
  for (const std::string name :
       {"sdb", "sda", "sdaa", "vda", "nvme0n1", "loop0", "sr0", "nvme0n1p1", "zram0", "dm-0"}) {
    sys.Write("block/" + name + "/dev", "8:0\n");
    sys.Dir("block/" + name + "/device");
  }
  sys.Write("block/sdc/dev", "8:32\n");  // no device link: not a disk
  std::vector<std::string> names;
  for (const auto& disk : ListDisks(sys.Root())) names.push_back(disk.name);
  // Shorter names come first and equal lengths are sorted by letter, so "sdaa" follows "vda". The
  // loop, optical, partition, zram and dm entries have a device directory here too, so it is their
  // names that exclude them.
  EXPECT_EQ(names, (std::vector<std::string>{"sda", "sdb", "vda", "sdaa", "nvme0n1"}));

  sys.Write("block/sda/device/vendor", "ATA     \n");
  sys.Write("block/sda/device/model", "Samsung SSD 860 \n");
  // The page starts with a 4-byte header whose last byte, 0x0f, is the length of the 15-character
  // serial after it.
  sys.Write("block/sda/device/vpd_pg80", std::string("\x00\x80\x00\x0f", 4) + "S3Z9NB0K123456X");
  sys.Write("block/vda/serial", "overlayblk");
  const auto sda = ReadDescriptorTexts(sys.Root(), sys.Root() + "/udev", {"sda", "8:0"});
  EXPECT_EQ(sda.serial, "S3Z9NB0K123456X");
  // The decoding of the descriptor gives back the sysfs texts, odd length included.
  const auto descriptor = BuildStorageDescriptor(sda);
  // Reading with a swap drops an unpaired last character, so the builder has to supply a partner
  // for the final X, or the serial would come back one short.
  EXPECT_EQ(DescriptorText(descriptor, 24, true), "S3Z9NB0K123456X");
  EXPECT_EQ(DescriptorText(descriptor, 16, false), "Samsung SSD 860");

  const LinuxDiskSource source(sys.Root(), sys.Root() + "/dev", sys.Root() + "/udev");
  // The tree has no dev directory to open drives from, so the search gets as far as the
  // descriptors. There sda comes before vda, whose serial is not used.
  const auto found = ReadDiskIdentity(&source);
  EXPECT_EQ(found.method, DiskMethod::kDescriptor);
  EXPECT_EQ(found.serial, "S3Z9NB0K123456X");
  EXPECT_EQ(found.model, "Samsung SSD 860");
}

TEST(LinuxDisks, UdevDatabaseFillsMissingAttributes) {
  TempTree sys;
  sys.Write("block/vda/dev", "254:0\n");
  sys.Dir("block/vda/device");
  // The database file is named "b" plus the device numbers, which is how the disk "vda" with 254:0
  // finds it. Values are taken from the "E:" lines, and the underscore in the model is kept.
  sys.Write("udev/b254:0",
            "S:disk/by-id/virtio-QM0001\nE:ID_MODEL=QEMU_HARDDISK\nE:ID_SERIAL_SHORT=QM0001\n");
  const auto texts = ReadDescriptorTexts(sys.Root(), sys.Root() + "/udev", {"vda", "254:0"});
  EXPECT_EQ(texts.product, "QEMU_HARDDISK");
  EXPECT_EQ(texts.serial, "QM0001");
}

TEST(LinuxVolume, RootDeviceAndSerial) {
  EXPECT_EQ(RootDeviceNumbers(Fixture("mountinfo.txt")), "259:3");  // the last "/" mount
  // Major number 0 marks an anonymous device, so there is no disk behind these numbers to look up.
  EXPECT_FALSE(RootDeviceNumbers("30 1 0:31 / / rw - overlay overlay rw\n"));
  EXPECT_FALSE(RootDeviceNumbers("30 1 x:y / / rw - ext4 /dev/sda rw\n"));
  EXPECT_FALSE(RootDeviceNumbers(""));

  // The serial is the first eight hex digits, read across a dash if need be: "ABCD-1234" gives
  // 0xABCD1234. "ABCD-12" has only six and gives nothing.
  EXPECT_EQ(SerialFromUuidText("2f3c9a1e-5b7d-4c1a-9e2f-0123456789ab"), 0x2F3C9A1Eu);
  EXPECT_EQ(SerialFromUuidText("ABCD-1234"), 0xABCD1234u);
  EXPECT_EQ(SerialFromUuidText("00000001-0000"), 1u);
  EXPECT_FALSE(SerialFromUuidText("ABCD-12"));
  EXPECT_FALSE(SerialFromUuidText("zz"));

  TempTree tree;
  // A minimal ext image: the superblock starts at byte 1024, with its magic number 0xEF53 at
  // offset 56, low byte first, and the UUID at offset 104.
  std::string image(2048, '\0');
  image[1024 + 56] = '\x53';
  image[1024 + 57] = '\xEF';
  const char uuid[] = {'\x2f', '\x3c', '\x9a', '\x1e'};
  image.replace(1024 + 104, 4, uuid, 4);
  tree.Write("ext4.img", image);
  UniqueFd fd(::open((tree.Root() + "/ext4.img").c_str(), O_RDONLY));
  // The UUID bytes are read in the order they are printed, so the superblock gives the same serial
  // as the text form above.
  EXPECT_EQ(SerialFromSuperblock(fd.Get()), 0x2F3C9A1Eu);
  tree.Write("blank.img", std::string(4096, '\0'));
  UniqueFd blank(::open((tree.Root() + "/blank.img").c_str(), O_RDONLY));
  EXPECT_FALSE(SerialFromSuperblock(blank.Get()));
}

TEST(LinuxVolume, BtrfsRootIsFoundThroughItsSourceDevice) {
  // A btrfs root reports the anonymous device 0:32; its source field names the partition.
  const std::string mountinfo = Fixture("mountinfo_btrfs.txt");
  EXPECT_FALSE(RootDeviceNumbers(mountinfo));
  EXPECT_EQ(RootMountSource(mountinfo), "/dev/nvme0n1p3");
  // The source is the second field after the lone dash. Optional fields such as "shared:1" may or
  // may not stand before the dash, so counting from the start of the line would go wrong.
  EXPECT_EQ(RootMountSource("30 1 0:40 / / rw shared:1 - zfs rpool/ROOT/debian rw,xattr\n"),
            "rpool/ROOT/debian");
  // mountinfo writes a blank in a path as the octal escape \040, which must be decoded before the
  // path can be opened.
  EXPECT_EQ(RootMountSource("30 1 0:40 / / rw - btrfs /dev/disk/by-label/My\\040Disk rw\n"),
            "/dev/disk/by-label/My Disk");
  // Without the dash the fields cannot be located, so there is no value.
  EXPECT_FALSE(RootMountSource("30 1 0:40 / / rw btrfs\n"));

  // The device's /dev/disk/by-uuid link, readable by every user, comes first.
  TempTree tree;
  tree.Write("proc/mountinfo", mountinfo);
  tree.Write("dev/nvme0n1p3", "");
  tree.Dir("dev/disk/by-uuid");
  // The target is relative to the link's own directory and leads to dev/nvme0n1p3. Its name
  // supplies the serial: 8d1f2c3b becomes 0x8D1F2C3B.
  fs::create_symlink(
      "../../nvme0n1p3",
      fs::path(tree.Root()) / "dev/disk/by-uuid/8d1f2c3b-aaaa-4bbb-8ccc-123456789abc");
  // A link for another partition, which has to be passed over; taking it would give 0x11111111.
  fs::create_symlink(
      "../../nvme0n1p2",
      fs::path(tree.Root()) / "dev/disk/by-uuid/11111111-2222-3333-4444-555555555555");
  // The same object is asked three times while the files under it change, so Serial has to read
  // them afresh on each call.
  const RootVolumeSource linked(tree.Root() + "/proc/mountinfo", tree.Root() + "/dev",
                                tree.Root() + "/sys", tree.Root() + "/udev");
  EXPECT_EQ(linked.Serial(), 0x8D1F2C3Bu);

  // Without a link, the btrfs superblock of the device itself.
  fs::remove_all(fs::path(tree.Root()) / "dev/disk");
  // A btrfs superblock starts at byte 65536, with the file system id at offset 32 and the magic
  // text at offset 64. The image has to reach past that point to be recognised.
  std::string image(65536 + 4096, '\0');
  const char fsid[] = {'\x5e', '\x11', '\xf0', '\x0d'};
  image.replace(65536 + 32, 4, fsid, 4);
  image.replace(65536 + 64, 8, "_BHRfS_M");
  tree.Write("dev/nvme0n1p3", image);
  EXPECT_EQ(linked.Serial(), 0x5E11F00Du);

  // A ZFS dataset names no device: no serial, rather than a wrong one.
  tree.Write("proc/mountinfo", "30 1 0:40 / / rw shared:1 - zfs rpool/ROOT/debian rw,xattr\n");
  EXPECT_FALSE(linked.Serial());
}

TEST(ThisMachine, SameFingerprintTwice) {
  // No particular value can be expected here, since it depends on the host. The text is never
  // empty, because pieces that cannot be read still leave placeholders.
  const std::string first = BuildFingerprint();
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(BuildFingerprint(), first);
  EXPECT_EQ(MakeUserId(first).size(), 32u);
  EXPECT_EQ(JoinFingerprint(ReadFingerprintPieces()), first);
}

}  // namespace
}  // namespace identity::linux_host
