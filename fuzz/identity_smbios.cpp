// The firmware-table walk on arbitrary bytes: the first two bytes are the version, the rest
// the structure table. Also the raw buffer form with its 8-byte header.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "identity/pieces.h"
#include "identity/smbios.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) {
    return 0;
  }
  const std::span<const std::uint8_t> input(data, size);
  identity::FirmwareTable table{data[0], data[1], {input.begin() + 2, input.end()}};
  if (const auto info = identity::ReadSystemInformation(table)) {
    (void)identity::UuidPiece(info->uuid);
  }
  if (const auto board = identity::ReadBaseBoard(table)) {
    if (board->product.size() > table.structures.size()) std::abort();
  }
  for (unsigned type = 0; type < 4; ++type) {
    if (const auto found =
            identity::FindStructure(table.structures, static_cast<std::uint8_t>(type))) {
      for (unsigned k = 0; k < 4; ++k)
        (void)identity::StructureString(*found, static_cast<std::uint8_t>(k));
    }
  }
  if (const auto raw = identity::ParseRawSmbiosData(input)) {
    (void)identity::ReadSystemInformation(*raw);
  }
  return 0;
}
