#pragma once
// The processor as Linux shows it: the identification instruction itself (x86 only) and
// /proc/cpuinfo in place of the system's processor description.
#include <string>
#include <string_view>

#include "identity/cpuid_source.h"
#include "identity/sources.h"

namespace identity::linux_host {

using CpuidSource = CpuidInstruction;

// The first processor block of /proc/cpuinfo: "model name" as the name, and the identifier
// "<machine> Family F Model M Stepping S" when family, model and stepping are all listed.
ProcessorDescription ParseCpuinfo(std::string_view text, std::string_view machine);

class CpuinfoSource final : public ProcessorDescriptionSource {
 public:
  explicit CpuinfoSource(std::string path = "/proc/cpuinfo") : path_(std::move(path)) {}
  std::string_view Name() const override { return "/proc/cpuinfo"; }
  ProcessorDescription Read() const override;

 private:
  std::string path_;
};

}  // namespace identity::linux_host
