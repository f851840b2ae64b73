#pragma once
// Assembly of the fingerprint string from its twelve pieces. The string is never stored and
// the store knows a user only by its digest, so every byte here is part of the format.
#include <array>
#include <optional>
#include <string>

#include "identity/sources.h"

namespace identity {

struct FingerprintPiece {
  std::string label;                // what the piece describes, for diagnostics
  std::optional<std::string> text;  // nothing only for an absent adapter address
  std::string source;               // which source answered, "none" when none did
};

inline constexpr std::size_t kPieceCount = 12;
using FingerprintPieces = std::array<FingerprintPiece, kPieceCount>;

// Reads every source once and forms the pieces with their placeholders.
FingerprintPieces CollectFingerprintPieces(const FingerprintSources& sources);

// Pieces 1 to 11 each followed by one space, then piece 12 when present.
std::string JoinFingerprint(const FingerprintPieces& pieces);

std::string BuildFingerprint(const FingerprintSources& sources);

}  // namespace identity
