#pragma once
// The processor identification instruction itself. The same on every x86 system, so both the
// Linux and the Windows sources use this one.
#include <string_view>

#include "identity/sources.h"

namespace identity {

class CpuidInstruction final : public ProcessorSource {
 public:
  std::string_view Name() const override { return "cpuid"; }
  // Nothing on processors without the instruction.
  std::optional<CpuidRegisters> Cpuid(std::uint32_t leaf) const override;
};

}  // namespace identity
