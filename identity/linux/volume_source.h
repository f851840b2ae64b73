#pragma once
// The volume serial number: the first 32 bits of the root file system's UUID.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "identity/sources.h"

namespace identity::linux_host {

// "major:minor" of the device mounted on "/" (the last such mount wins); nothing for a root
// without a block device number.
std::optional<std::string> RootDeviceNumbers(std::string_view mountinfo);

// The mount source of the file system mounted on "/" (the last such mount wins), mountinfo's
// octal escapes undone: "/dev/nvme0n1p2" for btrfs, "rpool/ROOT/debian" for ZFS.
std::optional<std::string> RootMountSource(std::string_view mountinfo);

// The first eight hexadecimal digits of a UUID or serial text, dashes skipped
// ("2f3c-..." and the FAT form "ABCD-1234" alike); nothing with fewer than eight digits.
std::optional<std::uint32_t> SerialFromUuidText(std::string_view uuid);

// The UUID's first four bytes from the start of a device: ext2/3/4, XFS or Btrfs.
std::optional<std::uint32_t> SerialFromSuperblock(int fd);

class RootVolumeSource final : public VolumeSource {
 public:
  RootVolumeSource(std::string procMountinfo = "/proc/self/mountinfo", std::string devDir = "/dev",
                   std::string sysRoot = "/sys", std::string udevDataDir = "/run/udev/data")
      : mountinfo_(std::move(procMountinfo)),
        devDir_(std::move(devDir)),
        sysRoot_(std::move(sysRoot)),
        udevDataDir_(std::move(udevDataDir)) {}
  std::string_view Name() const override { return "root file system UUID"; }
  std::optional<std::uint32_t> Serial() const override;

 private:
  // The serial of the device a mount source names ("/dev/..."): its /dev/disk/by-uuid link, its
  // udev record, then its superblock.
  std::optional<std::uint32_t> SerialOfSourceDevice(const std::string& source) const;

  std::string mountinfo_;
  std::string devDir_;
  std::string sysRoot_;
  std::string udevDataDir_;
};

}  // namespace identity::linux_host
