/*
 * Runs the cpuid instruction for one leaf and returns its four registers, or nothing when built
 * for another architecture.
 */
#include "identity/cpuid_source.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace identity {

std::optional<CpuidRegisters> CpuidInstruction::Cpuid(std::uint32_t leaf) const {
#if defined(__x86_64__) || defined(__i386__)
  CpuidRegisters r;
  __cpuid(leaf, r.eax, r.ebx, r.ecx, r.edx);
  return r;
#else
  (void)leaf;
  return std::nullopt;
#endif
}

}  // namespace identity
