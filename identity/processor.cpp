/*
 * Builds the processor's name, signature and feature flags from CPUID registers, with a textual
 * description as the fallback. ReadProcessorPieces tries the instruction first and asks the
 * description only if that path fails at some step. Both paths fill the same ProcessorPieces
 * object, so what a failed first path wrote stays unless the second replaces it. FeatureFlags
 * stands apart and has no fallback.
 */
#include "identity/processor.h"

#include <cstdio>

#include "identity/pieces.h"

namespace identity {
namespace {

constexpr std::uint32_t kHighestExtendedLeaf = 0x80000000;
constexpr std::uint32_t kBrandLeafLast = 0x80000004;

// Emits the lowest byte first, the order in which CPUID packs text: 0x756E6547 becomes "Genu".
void AppendRegister(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
}

bool IsBrandLeadingByte(char c) {
  switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case '\f':
    case '\v':
    case ')':
      return true;
    default:
      return false;
  }
}

// The identification path; false when it failed (pieces may already hold the brand text).
bool ReadFromInstruction(const ProcessorSource& processor, ProcessorPieces& pieces) {
  const auto highest = processor.Cpuid(kHighestExtendedLeaf);
  // EAX of this leaf is the highest extended leaf available. Below 0x80000004 the brand text is
  // incomplete, so the path fails before any piece is touched.
  if (!highest || highest->eax < kBrandLeafLast) {
    return false;
  }
  const auto leaf2 = processor.Cpuid(0x80000002);
  const auto leaf3 = processor.Cpuid(0x80000003);
  const auto leaf4 = processor.Cpuid(0x80000004);
  if (!leaf2 || !leaf3 || !leaf4) {
    return false;
  }
  // Set before leaves 0 and 1 are checked, so a failure there leaves the brand text and source
  // name in place with the signature still "unknown".
  pieces.name = BrandText(*leaf2, *leaf3, *leaf4);
  pieces.source = std::string(processor.Name());
  const auto leaf0 = processor.Cpuid(0);
  if (!leaf0 || leaf0->eax == 0) {
    return false;
  }
  const auto leaf1 = processor.Cpuid(1);
  if (!leaf1) {
    return false;
  }
  pieces.signature = SignatureText(leaf1->eax);
  return true;
}

void ReadFromDescription(const ProcessorDescriptionSource& description, ProcessorPieces& pieces) {
  const ProcessorDescription read = description.Read();
  // Without a name nothing is overwritten, and a brand text from the failed instruction path
  // survives.
  if (!read.name) {
    return;
  }
  pieces.name = CollapseSpaces(*read.name);
  pieces.source = std::string(description.Name());
  // The name is already replaced at this point; only the signature keeps its earlier value.
  if (!read.identifier) {
    return;
  }
  pieces.signature = SignatureFromIdentifier(*read.identifier);
}

}  // namespace

std::string BrandText(const CpuidRegisters& leaf2, const CpuidRegisters& leaf3,
                      const CpuidRegisters& leaf4) {
  std::string raw;
  raw.reserve(47);
  for (const CpuidRegisters* leaf : {&leaf2, &leaf3, &leaf4}) {
    AppendRegister(raw, leaf->eax, 4);
    AppendRegister(raw, leaf->ebx, 4);
    AppendRegister(raw, leaf->ecx, 4);
    // The last register gives three bytes, leaving out the 48th, which is the place of the closing
    // zero: 11 * 4 + 3 = 47.
    AppendRegister(raw, leaf->edx, leaf == &leaf4 ? 3 : 4);
  }
  std::size_t start = 0;
  while (start < raw.size() && IsBrandLeadingByte(raw[start])) {
    ++start;
  }
  std::string text = raw.substr(start);
  // Runs after the leading characters are dropped. If a zero comes first, the text is empty and
  // later becomes the placeholder.
  if (const auto zero = text.find('\0'); zero != std::string::npos) {
    text.resize(zero);
  }
  return text;
}

std::string SignatureText(std::uint32_t eax) {
  const unsigned stepping = eax & 0xF;
  unsigned model = (eax >> 4) & 0xF;
  unsigned family = (eax >> 8) & 0xF;
  const unsigned extendedModel = (eax >> 16) & 0xF;
  const unsigned extendedFamily = (eax >> 20) & 0xFF;
  // The extended family is added only to 15, the extended model for 6 and 15. 0x000906EA gives
  // model 14 + 16 * 9 = 158, so "Family 6 Model 158 Stepping 10"; 0x00A20F12 gives family 10 + 15
  // = 25, model 1 + 16 * 2 = 33, stepping 2.
  if (family == 15) {
    family = extendedFamily + 15;
    model += 16 * extendedModel;
  } else if (family == 6) {
    model += 16 * extendedModel;
  }
  char text[64];
  std::snprintf(text, sizeof text, "Family %u Model %u Stepping %u", family, model, stepping);
  return text;
}

std::string CollapseSpaces(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  bool started = false;
  for (const char c : name) {
    if (c == ' ') {
      // The started flag drops leading spaces and also guarantees that out is not empty when
      // back() is read.
      if (started && out.back() != ' ') {
        out.push_back(' ');
      }
      continue;
    }
    started = true;
    out.push_back(c);
  }
  return out;
}

std::string SignatureFromIdentifier(std::string_view identifier) {
  // Cuts the machine prefix, so "x86_64 Family 6 Model 158 Stepping 10" takes the same form as
  // SignatureText.
  const auto at = identifier.find("Family");
  return std::string(at == std::string_view::npos ? identifier : identifier.substr(at));
}

ProcessorPieces ReadProcessorPieces(const ProcessorSource* processor,
                                    const ProcessorDescriptionSource* description) {
  ProcessorPieces pieces;
  const bool fromInstruction = processor != nullptr && ReadFromInstruction(*processor, pieces);
  if (!fromInstruction && description != nullptr) {
    ReadFromDescription(*description, pieces);
  }
  // Only empty text is replaced. A piece that no source set keeps its default "unknown", which
  // differs from the placeholder.
  pieces.name = TextOrPlaceholder(pieces.name);
  pieces.signature = TextOrPlaceholder(pieces.signature);
  return pieces;
}

std::uint32_t FeatureFlags(const ProcessorSource* processor) {
  if (processor == nullptr) {
    return 0;
  }
  (void)processor->Cpuid(0);
  const auto leaf1 = processor->Cpuid(1);
  // A result of 0 also stands for a missing source or a failed leaf, so callers can't tell these
  // from a processor without flags.
  return leaf1 ? leaf1->edx : 0;
}

}  // namespace identity
