#pragma once
// Reading the SMBIOS structure table: the walk, strings, and the two structures the
// fingerprint uses. Every read is bounded by the table; a malformed table yields "not found"
// or empty strings, never a read outside it.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "identity/sources.h"

namespace identity {

// One structure: its formatted part and the string area that follows it.
struct SmbiosStructure {
  std::span<const std::uint8_t> formatted;  // at least 4 bytes: type, length, handle
  std::span<const std::uint8_t> strings;    // the strings with their zeros, not the closing one
};

// The first structure of the type, walking from the start. The walk stops at the end of the
// table and at a structure whose formatted length is below 4 or runs past the end.
std::optional<SmbiosStructure> FindStructure(std::span<const std::uint8_t> table,
                                             std::uint8_t type);

// String number `index` (1-based) of the structure; empty for 0, for a number past the last
// string, and for a string without its terminating zero.
std::string StructureString(const SmbiosStructure& structure, std::uint8_t index);

// Byte `offset` of the formatted part; 0 past its length.
std::uint8_t FormattedByte(const SmbiosStructure& structure, std::size_t offset);

// The system information structure (type 1) as the version allows it to be read: string
// numbers and length need version 2.1 or a later minor, the UUID 2.2, SKU and family 2.5.
// The minor version is tested on its own (3.0 counts as below 2.1).
struct SystemInformation {
  std::string manufacturer;
  std::string productName;
  std::array<std::uint8_t, 16> uuid{};
};
std::optional<SystemInformation> ReadSystemInformation(const FirmwareTable& table);

// The base board structure (type 2): product and serial, both or neither.
struct BaseBoard {
  std::string product;
  std::string serial;
};
std::optional<BaseBoard> ReadBaseBoard(const FirmwareTable& table);

// A raw SMBIOS buffer as the firmware table function and the registry deliver it: byte 1 is the
// major version, byte 2 the minor, the structures start at byte 8. Nothing below 12 bytes.
std::optional<FirmwareTable> ParseRawSmbiosData(std::span<const std::uint8_t> raw);

}  // namespace identity
