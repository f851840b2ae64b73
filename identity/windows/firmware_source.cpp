/*
 * Fetches the raw SMBIOS data in two independent ways, through a system function found at run time
 * and from a registry value, and passes either result to the same parser. A failure at any step
 * gives nothing, which lets the caller try another source.
 */
#include "identity/windows/firmware_source.h"

#include "identity/smbios.h"
#include "platform/windows/win32_handles.h"

namespace identity::windows_host {
namespace {

constexpr DWORD kMinimumRawSize = 12;

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadRawSmbios(FirmwareTableFunction getTable) {
  if (getTable == nullptr) {
    return std::nullopt;
  }
  // With no buffer the function returns the size needed; its failure value 0 also falls below the
  // minimum.
  const UINT size = getTable(kRawSmbiosProvider, 0, nullptr, 0);
  if (size < kMinimumRawSize) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> raw(size, 0);
  const UINT read = getTable(kRawSmbiosProvider, 0, raw.data(), size);
  // A table that grew between the two calls does not fit: the function then answers with the
  // new size and fills nothing.
  if (read < kMinimumRawSize || read > size) {
    return std::nullopt;
  }
  // Drops the zero bytes past what was written, so the parser does not take them for structures.
  raw.resize(read);
  return raw;
}

std::optional<FirmwareTable> FirmwareTableSource::Read() const {
  const HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (kernel == nullptr) {
    return std::nullopt;
  }
  const auto getTable = reinterpret_cast<FirmwareTableFunction>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "GetSystemFirmwareTable")));
  // The pointer is null where the system lacks the function; ReadRawSmbios tests for that.
  const auto raw = ReadRawSmbios(getTable);
  return raw ? ParseRawSmbiosData(*raw) : std::nullopt;
}

std::optional<FirmwareTable> RegistryFirmwareSource::Read() const {
  const platform::win32::RegistryKey key(HKEY_LOCAL_MACHINE,
                                         "SYSTEM\\CurrentControlSet\\Services\\mssmbios\\Data");
  const auto raw = key.Value("SMBiosData", REG_BINARY);
  if (!raw || raw->empty()) {
    return std::nullopt;
  }
  return ParseRawSmbiosData(*raw);
}

}  // namespace identity::windows_host
