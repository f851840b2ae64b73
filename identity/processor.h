#pragma once
// Pieces 1 to 3 of the fingerprint: processor name, signature and feature flags.
#include <cstdint>
#include <string>
#include <string_view>

#include "identity/sources.h"

namespace identity {

struct ProcessorPieces {
  std::string name = "unknown";
  std::string signature = "unknown";
  std::string source = "none";  // which source set the pieces, for diagnostics
};

// The 47-byte brand text of leaves 0x80000002..4 with its leading white space and ')' removed
// and cut at its first zero byte.
std::string BrandText(const CpuidRegisters& leaf2, const CpuidRegisters& leaf3,
                      const CpuidRegisters& leaf4);

// "Family F Model M Stepping S" from EAX of leaf 1 (extended fields for families 6 and 15 only).
std::string SignatureText(std::uint32_t leaf1Eax);

// A processor name as the system describes it: leading spaces dropped, every run of spaces
// made one space (a single trailing space may remain).
std::string CollapseSpaces(std::string_view name);

// The identifier from its first "Family" on; the whole identifier when it holds no "Family".
std::string SignatureFromIdentifier(std::string_view identifier);

// Name and signature, identification instruction first, description second. Pieces left
// empty by a source that answered with an empty text become "Unknown...".
ProcessorPieces ReadProcessorPieces(const ProcessorSource* processor,
                                    const ProcessorDescriptionSource* description);

// EDX of leaf 1; 0 when the instruction raised.
std::uint32_t FeatureFlags(const ProcessorSource* processor);

}  // namespace identity
