#pragma once
// The first disks as Linux shows them: ATA IDENTIFY through SG_IO pass-through in place of the
// SMART interface, and a storage descriptor assembled from sysfs and udev in place of the
// storage property query. There is no SCSI miniport here: that method never answers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "identity/sources.h"

namespace identity::linux_host {

// At most this many disks are asked, as drive numbers 0 to 15 would be.
inline constexpr std::size_t kMaxDisks = 16;

struct BlockDisk {
  std::string name;        // "sda", "vda", "nvme0n1"
  std::string devNumbers;  // "8:0", from the dev attribute
};

// Whole disks under `sysRoot`/block (SATA/SCSI, IDE, virtio, Xen, NVMe, MMC), each with a device
// link, in a stable order: shorter names first, then by name (sda..sdz, sdaa, ...).
std::vector<BlockDisk> ListDisks(const std::string& sysRoot);

struct DescriptorTexts {
  std::string vendor;
  std::string product;
  std::string revision;
  std::string serial;
};

// A storage device descriptor with the four texts. The serial is stored in ATA byte order
// (each pair of characters exchanged, an odd text padded with a space), the order the decoding
// expects from drivers that pass the ATA field through.
std::vector<std::uint8_t> BuildStorageDescriptor(const DescriptorTexts& texts);

// The texts of one disk from sysfs attributes, with udev's database as a fallback.
DescriptorTexts ReadDescriptorTexts(const std::string& sysRoot, const std::string& udevDataDir,
                                    const BlockDisk& disk);

class LinuxDiskSource final : public DiskSource {
 public:
  LinuxDiskSource(std::string sysRoot = "/sys", std::string devDir = "/dev",
                  std::string udevDataDir = "/run/udev/data")
      : sysRoot_(std::move(sysRoot)),
        devDir_(std::move(devDir)),
        udevDataDir_(std::move(udevDataDir)) {}

  std::vector<IdentifyBlock> SmartIdentify() const override;
  std::vector<IdentifyBlock> MiniportIdentify() const override { return {}; }
  std::vector<std::vector<std::uint8_t>> StorageDescriptors() const override;
  std::string_view SmartName() const override { return "ATA IDENTIFY (SG_IO)"; }
  std::string_view MiniportName() const override { return "SCSI miniport"; }
  std::string_view DescriptorName() const override { return "storage descriptor (sysfs)"; }

 private:
  std::string sysRoot_;
  std::string devDir_;
  std::string udevDataDir_;
};

}  // namespace identity::linux_host
