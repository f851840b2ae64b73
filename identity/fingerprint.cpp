/*
 * Reads the hardware sources, turns each answer into a labelled text and joins the texts into the
 * fingerprint string. CollectFingerprintPieces fills the slots, where a slot's index fixes its
 * place in the string, and JoinFingerprint writes them in that order. Each piece also carries the
 * name of the source that answered, which does not enter the string. A missing firmware table,
 * disk text or volume serial still produces a text, so later pieces keep their place.
 */
#include "identity/fingerprint.h"

#include "identity/adapter.h"
#include "identity/disk.h"
#include "identity/pieces.h"
#include "identity/processor.h"
#include "identity/smbios.h"

namespace identity {
namespace {

constexpr std::string_view kNoSource = "none";

struct Firmware {
  std::optional<FirmwareTable> table;
  std::string source{kNoSource};
};

// The first source that returns a table wins and the ones after it are not read, so the order of
// the list is a priority. Null entries are skipped.
Firmware ReadFirmware(const std::vector<const FirmwareSource*>& sources) {
  for (const FirmwareSource* source : sources) {
    if (source == nullptr) {
      continue;
    }
    if (auto table = source->Read()) {
      return Firmware{std::move(table), std::string(source->Name())};
    }
  }
  // The member initializers make this an empty table with the source "none".
  return {};
}

FingerprintPiece Piece(std::string label, std::string text, std::string_view source) {
  return FingerprintPiece{std::move(label), std::move(text), std::string(source)};
}

}  // namespace

FingerprintPieces CollectFingerprintPieces(const FingerprintSources& sources) {
  FingerprintPieces pieces;

  const ProcessorPieces processor = ReadProcessorPieces(sources.processor, sources.description);
  pieces[0] = Piece("processor name", processor.name, processor.source);
  pieces[1] = Piece("processor signature", processor.signature, processor.source);
  const std::uint32_t flags = FeatureFlags(sources.processor);
  pieces[2] = Piece("processor features", HexPiece(flags),
                    sources.processor ? sources.processor->Name() : kNoSource);

  const Firmware firmware = ReadFirmware(sources.firmware);
  std::optional<SystemInformation> system;
  std::optional<BaseBoard> board;
  if (firmware.table) {
    system = ReadSystemInformation(*firmware.table);
    board = ReadBaseBoard(*firmware.table);
  }
  // A table without a system information structure says nothing about the UUID either; an
  // all-zero UUID is written only when the structure exists but its version predates the field.
  const std::string systemSource = system ? firmware.source : std::string(kNoSource);
  pieces[3] = Piece("system manufacturer", TextOrPlaceholder(system ? system->manufacturer : ""),
                    systemSource);
  pieces[4] =
      Piece("system product", TextOrPlaceholder(system ? system->productName : ""), systemSource);
  pieces[5] = Piece("system UUID", system ? UuidPiece(system->uuid) : std::string(kPlaceholder),
                    systemSource);
  // Judged apart from the system structure: a table may hold one and lack the other, so each group
  // gets its own source name.
  const std::string boardSource = board ? firmware.source : std::string(kNoSource);
  pieces[6] = Piece("board product", TextOrPlaceholder(board ? board->product : ""), boardSource);
  pieces[7] = Piece("board serial", TextOrPlaceholder(board ? board->serial : ""), boardSource);

  // One search supplies both serial and model, so the two pieces name the same source.
  const DiskIdentity disk = ReadDiskIdentity(sources.disk);
  const std::string_view diskSource = MethodName(sources.disk, disk.method);
  pieces[8] = Piece("disk serial", TextOrPlaceholder(disk.serial), diskSource);
  pieces[9] = Piece("disk model", TextOrPlaceholder(disk.model), diskSource);

  const std::optional<std::uint32_t> volume =
      sources.volume ? sources.volume->Serial() : std::nullopt;
  // A missing serial is written as the number 0. The text then equals that of a volume whose
  // serial is 0; only the source name tells them apart.
  pieces[10] = Piece("volume serial", HexPiece(volume.value_or(0)),
                     volume ? sources.volume->Name() : kNoSource);

  const auto adapter = PickAdapterAddress(sources.adapters);
  // Built without Piece, which requires a text, because this slot may hold none.
  pieces[11] = FingerprintPiece{
      "adapter address", adapter ? std::optional(AddressPiece(adapter->address)) : std::nullopt,
      std::string(adapter ? adapter->list : kNoSource)};
  return pieces;
}

std::string JoinFingerprint(const FingerprintPieces& pieces) {
  std::string out;
  // Stops before the last piece. Without an adapter address the string therefore ends in a space,
  // and trimming it would change the fingerprint.
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
    out += pieces[i].text.value_or(std::string(kPlaceholder));
    out += ' ';
  }
  if (pieces.back().text) {
    out += *pieces.back().text;
  }
  return out;
}

std::string BuildFingerprint(const FingerprintSources& sources) {
  return JoinFingerprint(CollectFingerprintPieces(sources));
}

}  // namespace identity
