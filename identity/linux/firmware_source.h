#pragma once
// The SMBIOS table as the kernel exports it: the entry point gives the version, DMI the table.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "identity/sources.h"

namespace identity::linux_host {

struct SmbiosVersion {
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
};

// The version an entry point declares: "_SM3_" (bytes 7, 8), "_SM_" (bytes 6, 7) or the legacy
// "_DMI_" (BCD byte 14). Nothing for anything else or a cut entry point.
std::optional<SmbiosVersion> ParseEntryPointVersion(std::span<const std::uint8_t> entryPoint);

class SysfsFirmwareSource final : public FirmwareSource {
 public:
  explicit SysfsFirmwareSource(std::string tablesDir = "/sys/firmware/dmi/tables")
      : dir_(std::move(tablesDir)) {}
  std::string_view Name() const override { return "SMBIOS (sysfs DMI)"; }
  std::optional<FirmwareTable> Read() const override;

 private:
  std::string dir_;
};

}  // namespace identity::linux_host
