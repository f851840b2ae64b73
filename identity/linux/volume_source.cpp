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

std::optional<std::uint32_t> FromUuidLinks(const std::string& devDir, dev_t device) {
  std::error_code error;
  std::vector<fs::path> links;
  for (const auto& entry : fs::directory_iterator(devDir + "/disk/by-uuid", error)) {
    links.push_back(entry.path());
  }
  std::sort(links.begin(), links.end());
  for (const auto& link : links) {
    struct stat target {};
    if (::stat(link.c_str(), &target) == 0 && S_ISBLK(target.st_mode) && target.st_rdev == device) {
      return SerialFromUuidText(link.filename().string());
    }
  }
  return std::nullopt;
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
  std::optional<std::string> numbers;
  std::size_t at = 0;
  while (at < mountinfo.size()) {
    auto end = mountinfo.find('\n', at);
    if (end == std::string_view::npos) end = mountinfo.size();
    const auto fields = Fields(mountinfo.substr(at, end - at));
    at = end + 1;
    // id parent major:minor root mount-point ...
    if (fields.size() >= 5 && fields[4] == "/") {
      numbers = std::string(fields[2]);
    }
  }
  if (!numbers || !ParseDeviceNumbers(*numbers) || numbers->starts_with("0:")) {
    return std::nullopt;  // major 0: no block device behind it (overlay, tmpfs, ...)
  }
  return numbers;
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
  const auto numbers = RootDeviceNumbers(*mountinfo);
  if (!numbers) {
    return std::nullopt;
  }
  if (auto serial = FromUuidLinks(devDir_, *ParseDeviceNumbers(*numbers))) return serial;
  if (auto serial = FromUdev(udevDataDir_, *numbers)) return serial;
  return FromDeviceNode(devDir_, sysRoot_, *numbers);
}

}  // namespace identity::linux_host
