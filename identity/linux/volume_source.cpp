#include "identity/linux/volume_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>
#include <vector>

#include "identity/linux/file_util.h"

namespace identity::linux_host {
namespace {

namespace fs = std::filesystem;

std::uint32_t BigEndian32(std::span<const std::uint8_t> b) {
  return (static_cast<std::uint32_t>(b[0]) << 24) | (static_cast<std::uint32_t>(b[1]) << 16) |
         (static_cast<std::uint32_t>(b[2]) << 8) | b[3];
}

bool Matches(const std::vector<std::uint8_t>& data, std::size_t at, std::string_view magic) {
  return data.size() >= at + magic.size() &&
         std::equal(magic.begin(), magic.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    const auto start = line.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    auto end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    fields.push_back(line.substr(start, end - start));
    at = end;
  }
  return fields;
}

// The UUID named by the first /dev/disk/by-uuid link (in name order) that `names` accepts.
template <typename Predicate>
std::optional<std::uint32_t> FromUuidLinks(const std::string& devDir, Predicate names) {
  std::error_code error;
  std::vector<fs::path> links;
  for (const auto& entry : fs::directory_iterator(devDir + "/disk/by-uuid", error)) {
    links.push_back(entry.path());
  }
  std::sort(links.begin(), links.end());
  for (const auto& link : links) {
    if (names(link)) {
      return SerialFromUuidText(link.filename().string());
    }
  }
  return std::nullopt;
}

std::optional<std::uint32_t> FromUuidLinks(const std::string& devDir, dev_t device) {
  return FromUuidLinks(devDir, [device](const fs::path& link) {
    struct stat target {};
    return ::stat(link.c_str(), &target) == 0 && S_ISBLK(target.st_mode) &&
           target.st_rdev == device;
  });
}

std::optional<std::uint32_t> FromUdev(const std::string& udevDataDir, const std::string& numbers) {
  const auto text = ReadText(udevDataDir + "/b" + numbers, 64 * 1024);
  if (!text) {
    return std::nullopt;
  }
  constexpr std::string_view kKey = "E:ID_FS_UUID=";
  const auto at = text->find(kKey);
  if (at == std::string::npos || (at != 0 && (*text)[at - 1] != '\n')) {
    return std::nullopt;
  }
  const auto end = text->find('\n', at);
  return SerialFromUuidText(std::string_view(*text).substr(
      at + kKey.size(), (end == std::string::npos ? text->size() : end) - at - kKey.size()));
}

std::optional<std::uint32_t> FromDeviceNode(const std::string& devDir, const std::string& sysRoot,
                                            const std::string& numbers) {
  const auto uevent = ReadText(sysRoot + "/dev/block/" + numbers + "/uevent", 4096);
  if (!uevent) {
    return std::nullopt;
  }
  constexpr std::string_view kKey = "DEVNAME=";
  const auto at = uevent->find(kKey);
  if (at == std::string::npos) {
    return std::nullopt;
  }
  const auto end = uevent->find('\n', at);
  const std::string name = uevent->substr(
      at + kKey.size(), end == std::string::npos ? std::string::npos : end - at - kKey.size());
  if (name.empty() || name.find("..") != std::string::npos) {
    return std::nullopt;
  }
  UniqueFd fd(::open((devDir + "/" + name).c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.Valid()) {
    return std::nullopt;
  }
  return SerialFromSuperblock(fd.Get());
}

// The fields of the last mount on "/" (a later mount hides an earlier one); empty when none.
// A line reads: id parent major:minor root mount-point options ...
std::vector<std::string_view> LastRootMount(std::string_view mountinfo) {
  std::vector<std::string_view> last;
  std::size_t at = 0;
  while (at < mountinfo.size()) {
    auto end = mountinfo.find('\n', at);
    if (end == std::string_view::npos) end = mountinfo.size();
    auto fields = Fields(mountinfo.substr(at, end - at));
    at = end + 1;
    if (fields.size() >= 5 && fields[4] == "/") {
      last = std::move(fields);
    }
  }
  return last;
}

// mountinfo writes space, tab, newline and backslash in paths as \040, \011, \012 and \134.
std::string Unescape(std::string_view field) {
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string_view digits = field.substr(i + 1, 3);
      if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        text.push_back(
            static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0')));
        i += 3;
        continue;
      }
    }
    text.push_back(field[i]);
  }
  return text;
}

std::optional<dev_t> ParseDeviceNumbers(std::string_view numbers) {
  const auto colon = numbers.find(':');
  if (colon == std::string_view::npos) {
    return std::nullopt;
  }
  unsigned major = 0;
  unsigned minor = 0;
  const auto majorText = numbers.substr(0, colon);
  const auto minorText = numbers.substr(colon + 1);
  const auto a = std::from_chars(majorText.data(), majorText.data() + majorText.size(), major);
  const auto b = std::from_chars(minorText.data(), minorText.data() + minorText.size(), minor);
  if (a.ec != std::errc() || a.ptr != majorText.data() + majorText.size() || b.ec != std::errc() ||
      b.ptr != minorText.data() + minorText.size()) {
    return std::nullopt;
  }
  return makedev(major, minor);
}

}  // namespace

std::optional<std::string> RootDeviceNumbers(std::string_view mountinfo) {
  const auto fields = LastRootMount(mountinfo);
  if (fields.empty()) {
    return std::nullopt;
  }
  std::string numbers(fields[2]);
  if (!ParseDeviceNumbers(numbers) || numbers.starts_with("0:")) {
    return std::nullopt;  // major 0: no block device behind it (overlay, tmpfs, btrfs, ...)
  }
  return numbers;
}

std::optional<std::string> RootMountSource(std::string_view mountinfo) {
  const auto fields = LastRootMount(mountinfo);
  // ... options [optional fields...] - type source super-options
  const auto separator =
      std::find(fields.begin() + std::min<std::size_t>(fields.size(), 5), fields.end(), "-");
  if (separator == fields.end() || fields.end() - separator < 3) {
    return std::nullopt;
  }
  return Unescape(*(separator + 2));
}

std::optional<std::uint32_t> SerialFromUuidText(std::string_view uuid) {
  std::uint32_t value = 0;
  int digits = 0;
  for (const char c : uuid) {
    if (c == '-') continue;
    int v = -1;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    if (v < 0) return std::nullopt;
    value = (value << 4) | static_cast<std::uint32_t>(v);
    if (++digits == 8) return value;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> SerialFromSuperblock(int fd) {
  // ext2/3/4: magic 0xEF53 at 1024 + 56, UUID at 1024 + 104.
  if (const auto ext = ReadAt(fd, 1024, 136); ext && (*ext)[56] == 0x53 && (*ext)[57] == 0xEF) {
    return BigEndian32(std::span(*ext).subspan(104, 4));
  }
  // XFS: "XFSB" at 0, UUID at 32.
  if (const auto xfs = ReadAt(fd, 0, 48); xfs && Matches(*xfs, 0, "XFSB")) {
    return BigEndian32(std::span(*xfs).subspan(32, 4));
  }
  // Btrfs: superblock at 64 KiB, file system id at +32, magic "_BHRfS_M" at +64.
  if (const auto btrfs = ReadAt(fd, 65536, 72); btrfs && Matches(*btrfs, 64, "_BHRfS_M")) {
    return BigEndian32(std::span(*btrfs).subspan(32, 4));
  }
  return std::nullopt;
}

std::optional<std::uint32_t> RootVolumeSource::Serial() const {
  const auto mountinfo = ReadText(mountinfo_, 1 << 20);
  if (!mountinfo) {
    return std::nullopt;
  }
  if (const auto numbers = RootDeviceNumbers(*mountinfo)) {
    if (auto serial = FromUuidLinks(devDir_, *ParseDeviceNumbers(*numbers))) return serial;
    if (auto serial = FromUdev(udevDataDir_, *numbers)) return serial;
    return FromDeviceNode(devDir_, sysRoot_, *numbers);
  }
  // btrfs (and other file systems that may span devices) report an anonymous device number
  // (0:N) for their mounts; the mount's source field still names the device it came from.
  const auto source = RootMountSource(*mountinfo);
  if (!source) {
    return std::nullopt;
  }
  return SerialOfSourceDevice(*source);
}

std::optional<std::uint32_t> RootVolumeSource::SerialOfSourceDevice(
    const std::string& source) const {
  // Only a device node under /dev: a ZFS dataset ("rpool/ROOT/debian") or a network share
  // names no device whose UUID could be read.
  constexpr std::string_view kDev = "/dev/";
  if (!source.starts_with(kDev) || source.find("..") != std::string::npos) {
    return std::nullopt;
  }
  const std::string node = devDir_ + "/" + source.substr(kDev.size());
  // A link to the very node (the same file), so that this works for any node the source names.
  if (auto serial = FromUuidLinks(devDir_, [&node](const fs::path& link) {
        std::error_code error;
        return fs::equivalent(link, node, error);
      })) {
    return serial;
  }
  struct stat device {};
  if (::stat(node.c_str(), &device) == 0 && S_ISBLK(device.st_mode)) {
    const std::string numbers =
        std::to_string(major(device.st_rdev)) + ":" + std::to_string(minor(device.st_rdev));
    if (auto serial = FromUdev(udevDataDir_, numbers)) return serial;
  }
  // Reading the superblock needs read access to the device (root or the disk group).
  UniqueFd fd(::open(node.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.Valid()) {
    return std::nullopt;
  }
  return SerialFromSuperblock(fd.Get());
}

}  // namespace identity::linux_host
