/*
 * Finds structures in a packed SMBIOS table and reads system and base board details from them.
 * Each structure is a formatted area, whose second byte gives its length, followed by a string
 * area closed by two zero bytes. FindStructure walks from one to the next and returns views into
 * the table, so the table must outlive them. The readers take string numbers from the formatted
 * area with FormattedByte and resolve them with StructureString.
 */
#include "identity/smbios.h"

#include <algorithm>

namespace identity {
namespace {

constexpr std::size_t kHeaderLength = 4;
constexpr std::size_t kRawHeaderLength = 8;
// The 8-byte raw header plus the 4-byte header of one structure.
constexpr std::size_t kRawMinimumLength = 12;

// Offset of the first byte after the string area starting at `from` (after its double zero),
// or the table end when the area is not closed. `areaEnd` is set just past the last string's
// terminating zero.
std::size_t EndOfStrings(std::span<const std::uint8_t> table, std::size_t from,
                         std::size_t& areaEnd) {
  std::size_t at = from;
  // Looks at pairs of bytes, so the bound keeps the second one inside the table.
  while (at + 1 < table.size()) {
    if (table[at] == 0 && table[at + 1] == 0) {
      areaEnd = at + 1;
      return at + 2;
    }
    ++at;
  }
  // With no closing pair the rest of the table counts as the area, and the returned offset ends
  // the walk in FindStructure.
  areaEnd = table.size();
  return table.size();
}

bool VersionAtLeast(const FirmwareTable& table, std::uint8_t minor) {
  return table.major >= 2 && table.minor >= minor;
}

}  // namespace

std::optional<SmbiosStructure> FindStructure(std::span<const std::uint8_t> table,
                                             std::uint8_t type) {
  std::size_t offset = 0;
  while (offset < table.size()) {
    // The length byte may be read only once a whole header is known to fit.
    if (table.size() - offset < kHeaderLength) {
      return std::nullopt;
    }
    const std::size_t length = table[offset + 1];
    // A length shorter than the header or longer than the remaining bytes ends the search, since
    // the position of the next structure can't be known.
    if (length < kHeaderLength || length > table.size() - offset) {
      return std::nullopt;
    }
    const std::size_t stringsStart = offset + length;
    std::size_t areaEnd = 0;
    const std::size_t next = EndOfStrings(table, stringsStart, areaEnd);
    // The first structure of the type wins. At offset 24 with length 27, the formatted area is
    // bytes 24 to 50 and the strings start at 51.
    if (table[offset] == type) {
      return SmbiosStructure{table.subspan(offset, length),
                             table.subspan(stringsStart, areaEnd - stringsStart)};
    }
    offset = next;
  }
  return std::nullopt;
}

std::string StructureString(const SmbiosStructure& structure, std::uint8_t index) {
  // String numbers count from 1; 0 means that the field has no string.
  if (index == 0) {
    return {};
  }
  const auto area = structure.strings;
  std::size_t start = 0;
  for (std::uint8_t number = 1; start < area.size(); ++number) {
    const auto zero = std::find(area.begin() + static_cast<std::ptrdiff_t>(start), area.end(), 0);
    if (zero == area.end()) {
      return {};  // cut off by the end of the table: not trusted
    }
    const auto end = static_cast<std::size_t>(zero - area.begin());
    // In an area holding "Acme", zero, "X1", zero, index 2 skips past the zero at 4 and returns
    // bytes 5 and 6, "X1". An index beyond the last string gives an empty result.
    if (number == index) {
      return std::string(area.begin() + static_cast<std::ptrdiff_t>(start), zero);
    }
    start = end + 1;
  }
  return {};
}

std::uint8_t FormattedByte(const SmbiosStructure& structure, std::size_t offset) {
  // A field past the end of a short structure reads as 0, which StructureString in turn treats as
  // no string.
  return offset < structure.formatted.size() ? structure.formatted[offset] : 0;
}

std::optional<SystemInformation> ReadSystemInformation(const FirmwareTable& table) {
  const auto found = FindStructure(table.structures, 1);
  if (!found) {
    return std::nullopt;
  }
  SystemInformation info;
  if (VersionAtLeast(table, 1)) {
    info.manufacturer = StructureString(*found, FormattedByte(*found, 4));
    info.productName = StructureString(*found, FormattedByte(*found, 5));
  }
  if (VersionAtLeast(table, 2)) {
    // Copies bytes 8 to 23 in stored order; those past the end of a shorter structure become 0.
    for (std::size_t i = 0; i < info.uuid.size(); ++i) {
      info.uuid[i] = FormattedByte(*found, 8 + i);
    }
  }
  return info;
}

std::optional<BaseBoard> ReadBaseBoard(const FirmwareTable& table) {
  const auto found = FindStructure(table.structures, 2);
  if (!found) {
    return std::nullopt;
  }
  const std::uint8_t productNumber = FormattedByte(*found, 5);
  const std::uint8_t serialNumber = FormattedByte(*found, 7);
  // Both numbers must be present or there is no board at all. A number that leads to no string
  // still gives a board, with that text empty.
  if (productNumber == 0 || serialNumber == 0) {
    return std::nullopt;
  }
  return BaseBoard{StructureString(*found, productNumber), StructureString(*found, serialNumber)};
}

std::optional<FirmwareTable> ParseRawSmbiosData(std::span<const std::uint8_t> raw) {
  if (raw.size() < kRawMinimumLength) {
    return std::nullopt;
  }
  FirmwareTable table;
  table.major = raw[1];
  table.minor = raw[2];
  // Copies everything after the raw header, so the result doesn't depend on the caller's buffer.
  table.structures.assign(raw.begin() + kRawHeaderLength, raw.end());
  return table;
}

}  // namespace identity
