/*
 * Reads the SMBIOS version from the entry point file and the structure table from its neighbour,
 * then returns both together. Read gives nothing unless the entry point is recognised and the
 * table is not empty.
 */
#include "identity/linux/firmware_source.h"

#include <algorithm>
#include <string_view>

#include "identity/linux/file_util.h"

namespace identity::linux_host {
namespace {

// Large enough for any real table (the 3.x entry point allows up to 4 GiB, firmware uses KiB).
constexpr std::size_t kTableLimit = 1 << 20;

bool HasAnchor(std::span<const std::uint8_t> bytes, std::string_view anchor) {
  // The size test must come first, because the comparison reads as many bytes as the anchor has.
  return bytes.size() >= anchor.size() &&
         std::equal(anchor.begin(), anchor.end(), bytes.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

}  // namespace

// Each anchor has its own minimum size, just enough to reach its version bytes.
std::optional<SmbiosVersion> ParseEntryPointVersion(std::span<const std::uint8_t> e) {
  if (HasAnchor(e, "_SM3_") && e.size() >= 9) {
    return SmbiosVersion{e[7], e[8]};
  }
  if (HasAnchor(e, "_SM_") && e.size() >= 8) {
    return SmbiosVersion{e[6], e[7]};
  }
  if (HasAnchor(e, "_DMI_") && e.size() >= 15) {
    // The legacy form packs both numbers into one byte: 0x27 gives major 2 and minor 7.
    return SmbiosVersion{static_cast<std::uint8_t>(e[14] >> 4),
                         static_cast<std::uint8_t>(e[14] & 0x0F)};
  }
  return std::nullopt;
}

std::optional<FirmwareTable> SysfsFirmwareSource::Read() const {
  const auto entryPoint = ReadBytes(dir_ + "/smbios_entry_point", 64);
  if (!entryPoint) {
    return std::nullopt;
  }
  const auto version = ParseEntryPointVersion(*entryPoint);
  if (!version) {
    return std::nullopt;
  }
  auto structures = ReadBytes(dir_ + "/DMI", kTableLimit);
  if (!structures || structures->empty()) {
    return std::nullopt;
  }
  return FirmwareTable{version->major, version->minor, std::move(*structures)};
}

}  // namespace identity::linux_host
