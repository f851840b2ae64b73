#pragma once
// The SMBIOS table as Windows hands it out: the firmware table function for provider 'RSMB',
// and the copy the SMBIOS driver leaves in the registry. Both deliver the same raw layout (a
// version header of 8 bytes, then the structures); the portable code parses it.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "identity/sources.h"

namespace identity::windows_host {

// The signature of GetSystemFirmwareTable, which is looked up at run time: systems before
// Vista SP1 do not have it.
using FirmwareTableFunction = UINT(WINAPI*)(DWORD provider, DWORD tableId, PVOID buffer,
                                            DWORD bufferSize);

// 'RSMB' as the function expects the provider signature.
inline constexpr DWORD kRawSmbiosProvider = 0x52534D42;

// Asks the function for the size of the raw SMBIOS table, then for the table. Nothing when the
// size is below the 12 bytes of a header and one structure header, or the read fails.
std::optional<std::vector<std::uint8_t>> ReadRawSmbios(FirmwareTableFunction getTable);

class FirmwareTableSource final : public FirmwareSource {
 public:
  std::string_view Name() const override { return "GetSystemFirmwareTable RSMB"; }
  std::optional<FirmwareTable> Read() const override;
};

class RegistryFirmwareSource final : public FirmwareSource {
 public:
  std::string_view Name() const override { return "registry mssmbios SMBiosData"; }
  std::optional<FirmwareTable> Read() const override;
};

}  // namespace identity::windows_host
