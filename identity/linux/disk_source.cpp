/*
 * Finds the whole disks under sysfs and answers for them in two forms: raw IDENTIFY blocks fetched
 * by ioctl, and storage descriptors assembled from text attributes. Both paths start from
 * ListDisks, so they see the same disks in the same order. For a descriptor, ReadDescriptorTexts
 * picks the first non-empty text for each field, and BuildStorageDescriptor packs the texts behind
 * a fixed header. Failures along the way become empty texts or left-out blocks, which lets the
 * next choice be tried.
 */
#include "identity/linux/disk_source.h"

#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "identity/linux/file_util.h"

namespace identity::linux_host {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kDescriptorHeader = 36;
constexpr std::uint8_t kAtaIdentifyDevice = 0xEC;
constexpr unsigned kSgTimeoutMs = 3000;

// Accepts a known prefix only when the rest fits the pattern to the end, which keeps partitions
// out: "sda" passes, "sda1" fails on the digit, and a bare "sd" fails because at least one
// character must follow.
bool IsDiskName(std::string_view n) {
  const auto digitsFrom = [&](std::size_t at) {
    return at < n.size() && std::all_of(n.begin() + static_cast<std::ptrdiff_t>(at), n.end(),
                                        [](char c) { return c >= '0' && c <= '9'; });
  };
  const auto lettersFrom = [&](std::size_t at) {
    return at < n.size() && std::all_of(n.begin() + static_cast<std::ptrdiff_t>(at), n.end(),
                                        [](char c) { return c >= 'a' && c <= 'z'; });
  };
  if (n.starts_with("sd") || n.starts_with("hd") || n.starts_with("vd")) return lettersFrom(2);
  if (n.starts_with("xvd")) return lettersFrom(3);
  if (n.starts_with("mmcblk")) return digitsFrom(6);
  if (n.starts_with("nvme")) {
    // The search starts behind "nvme", whose own n would match otherwise. In "nvme0n1" it finds
    // position 5, and the digits are checked from 6 on.
    const auto namespaceAt = n.find('n', 4);
    // Partitions (p) and the hidden per-controller paths of multipath (c) are not disks.
    return namespaceAt != std::string_view::npos && n.find('p') == std::string_view::npos &&
           n.find('c', 4) == std::string_view::npos && digitsFrom(namespaceAt + 1);
  }
  return false;
}

// Removes line ends and zero bytes at the end only; spaces stay.
std::string Chomp(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\0')) {
    text.pop_back();
  }
  return text;
}

// An unreadable attribute and an empty one both give an empty text, which FirstNonEmpty passes
// over.
std::string Attribute(const std::string& path) {
  const auto text = ReadText(path, 4096);
  return text ? Chomp(*text) : std::string();
}

// The unit serial number page (0x80): a four-byte header, then the serial.
std::string SerialFromVpdPage(const std::string& path) {
  const auto page = ReadBytes(path, 4096);
  if (!page || page->size() < 4 || (*page)[1] != 0x80) {
    return {};
  }
  // The length is stored high byte first: 0x00 0x14 means 20 characters, so the serial ends at
  // byte 24. The minimum below keeps the end inside the page when the file is shorter than it
  // claims.
  const std::size_t length = (static_cast<std::size_t>((*page)[2]) << 8) | (*page)[3];
  const std::size_t end = std::min(page->size(), 4 + length);
  std::string serial(page->begin() + 4, page->begin() + static_cast<std::ptrdiff_t>(end));
  return Chomp(serial);
}

// Looks in the udev database file of a block device, named after its numbers, such as "b8:0".
// Property lines have the form "E:KEY=value"; the first match wins.
std::string UdevProperty(const std::string& udevDataDir, const BlockDisk& disk,
                         std::string_view key) {
  const auto text = ReadText(udevDataDir + "/b" + disk.devNumbers, 64 * 1024);
  if (!text) {
    return {};
  }
  // The equals sign belongs to the prefix, so ID_MODEL does not match a line for ID_MODEL_ENC.
  const std::string prefix = "E:" + std::string(key) + "=";
  std::size_t at = 0;
  while (at < text->size()) {
    auto end = text->find('\n', at);
    if (end == std::string::npos) end = text->size();
    const std::string_view line(text->data() + at, end - at);
    if (line.starts_with(prefix)) {
      return std::string(line.substr(prefix.size()));
    }
    at = end + 1;
  }
  return {};
}

// The list is built before the call, so every candidate is read even when the first is enough. The
// order expresses preference only.
std::string FirstNonEmpty(std::initializer_list<std::string> texts) {
  for (const auto& t : texts) {
    if (!t.empty()) return t;
  }
  return {};
}

// Appends a zero-terminated text and stores its start, low byte first, in the header at
// offsetField. The offset must be taken before the insertion: the first text after the 36-byte
// header gets 36, stored as 24 00 00 00 in hexadecimal. An empty text leaves the field at zero,
// meaning absent.
void AppendText(std::vector<std::uint8_t>& buffer, std::size_t offsetField,
                const std::string& text) {
  if (text.empty()) {
    return;
  }
  const auto offset = static_cast<std::uint32_t>(buffer.size());
  for (int i = 0; i < 4; ++i) {
    buffer[offsetField + static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>((offset >> (8 * i)) & 0xFF);
  }
  buffer.insert(buffer.end(), text.begin(), text.end());
  buffer.push_back(0);
}

// IDENTIFY DEVICE through ATA PASS-THROUGH (16), PIO data-in, one 512-byte block.
std::optional<IdentifyBlock> IdentifyThroughSgIo(const std::string& devicePath) {
  UniqueFd fd(::open(devicePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.Valid()) {
    return std::nullopt;
  }
  IdentifyBlock block{};
  unsigned char cdb[16] = {};
  cdb[0] = 0x85;    // ATA PASS-THROUGH (16)
  cdb[1] = 4 << 1;  // protocol: PIO data-in
  cdb[2] = 0x0E;    // data from the device, length in blocks, taken from the count
  cdb[6] = 1;       // one block
  cdb[14] = kAtaIdentifyDevice;
  unsigned char sense[32] = {};
  sg_io_hdr_t io{};
  io.interface_id = 'S';
  io.cmd_len = sizeof cdb;
  io.cmdp = cdb;
  io.dxfer_direction = SG_DXFER_FROM_DEV;
  io.dxfer_len = static_cast<unsigned>(block.size());
  io.dxferp = block.data();
  io.mx_sb_len = sizeof sense;
  io.sbp = sense;
  io.timeout = kSgTimeoutMs;
  // A successful ioctl only shows that the request was carried out. The device, host and driver
  // report their own errors, and a nonzero resid means that fewer than 512 bytes arrived.
  if (::ioctl(fd.Get(), SG_IO, &io) != 0 || io.status != 0 || io.host_status != 0 ||
      (io.driver_status & 0x0F) != 0 || io.resid != 0) {
    return std::nullopt;
  }
  // Word 0 bit 15 clear marks an ATA device; an all-zero block is no answer at all.
  const bool empty = std::all_of(block.begin(), block.end(), [](std::uint8_t b) { return b == 0; });
  // Words arrive low byte first, so bit 15 of word 0 is the top bit of byte 1.
  if (empty || (block[1] & 0x80) != 0) {
    return std::nullopt;
  }
  return block;
}

}  // namespace

std::vector<BlockDisk> ListDisks(const std::string& sysRoot) {
  std::vector<BlockDisk> disks;
  std::error_code error;
  // With the error_code overload a missing directory gives an empty range, and so an empty list.
  for (const auto& entry : fs::directory_iterator(sysRoot + "/block", error)) {
    const std::string name = entry.path().filename().string();
    if (!IsDiskName(name) || !fs::exists(entry.path() / "device", error)) {
      continue;
    }
    disks.push_back(BlockDisk{name, Attribute((entry.path() / "dev").string())});
  }
  // Comparing length first puts "sdz" before "sdaa", which plain text order would reverse. The
  // sort must precede the cut below, or the disks kept would depend on directory order.
  std::sort(disks.begin(), disks.end(), [](const BlockDisk& a, const BlockDisk& b) {
    return a.name.size() != b.name.size() ? a.name.size() < b.name.size() : a.name < b.name;
  });
  if (disks.size() > kMaxDisks) {
    disks.resize(kMaxDisks);
  }
  return disks;
}

std::vector<std::uint8_t> BuildStorageDescriptor(const DescriptorTexts& texts) {
  std::vector<std::uint8_t> buffer(kDescriptorHeader, 0);
  std::string serial = texts.serial;
  if (serial.size() % 2 == 1) {
    serial.push_back(' ');
  }
  // Padding has made the length even, so no character is left without a partner: "ABC" becomes
  // "ABC " and then "BA C". An empty serial stays empty.
  for (std::size_t i = 0; i + 1 < serial.size(); i += 2) {
    std::swap(serial[i], serial[i + 1]);
  }
  AppendText(buffer, 12, texts.vendor);
  AppendText(buffer, 16, texts.product);
  AppendText(buffer, 20, texts.revision);
  AppendText(buffer, 24, serial);
  // Taken after the last append, so it covers the header, the texts and their zero bytes. With
  // "ATA" as the only text it is 36 + 4 = 40.
  const auto size = static_cast<std::uint32_t>(buffer.size());
  buffer[0] = kDescriptorHeader;  // version field holds the header size, as the query does
  for (int i = 0; i < 4; ++i) {
    buffer[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((size >> (8 * i)) & 0xFF);
  }
  return buffer;
}

DescriptorTexts ReadDescriptorTexts(const std::string& sysRoot, const std::string& udevDataDir,
                                    const BlockDisk& disk) {
  const std::string block = sysRoot + "/block/" + disk.name;
  const std::string device = block + "/device";
  DescriptorTexts texts;
  texts.vendor =
      FirstNonEmpty({Attribute(device + "/vendor"), UdevProperty(udevDataDir, disk, "ID_VENDOR")});
  texts.product =
      FirstNonEmpty({Attribute(device + "/model"), UdevProperty(udevDataDir, disk, "ID_MODEL")});
  texts.revision = FirstNonEmpty({Attribute(device + "/rev"), Attribute(device + "/firmware_rev"),
                                  UdevProperty(udevDataDir, disk, "ID_REVISION")});
  // Kernel drivers publish the serial in different places: virtio on the block device, NVMe and
  // MMC on the device below it, SCSI in the vital product data page. The udev property comes last.
  texts.serial = FirstNonEmpty({Attribute(block + "/serial"), Attribute(device + "/serial"),
                                SerialFromVpdPage(device + "/vpd_pg80"),
                                UdevProperty(udevDataDir, disk, "ID_SERIAL_SHORT")});
  return texts;
}

std::vector<IdentifyBlock> LinuxDiskSource::SmartIdentify() const {
  std::vector<IdentifyBlock> blocks;
  for (const auto& disk : ListDisks(sysRoot_)) {
    if (!disk.name.starts_with("sd")) {
      continue;  // only SCSI-attached disks can carry an ATA pass-through
    }
    if (auto block = IdentifyThroughSgIo(devDir_ + "/" + disk.name)) {
      // Disks that fail leave no entry, so a position in the result is not a drive number. If none
      // answers, the list is empty.
      blocks.push_back(*block);
    }
  }
  return blocks;
}

std::vector<std::vector<std::uint8_t>> LinuxDiskSource::StorageDescriptors() const {
  std::vector<std::vector<std::uint8_t>> descriptors;
  for (const auto& disk : ListDisks(sysRoot_)) {
    // A disk without any texts still gets a descriptor: the bare header with all four offsets
    // zero.
    descriptors.push_back(
        BuildStorageDescriptor(ReadDescriptorTexts(sysRoot_, udevDataDir_, disk)));
  }
  return descriptors;
}

}  // namespace identity::linux_host
