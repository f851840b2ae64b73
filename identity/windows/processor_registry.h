#pragma once
// The system's description of processor 0 in the registry, read as narrow text.
#include "identity/sources.h"

namespace identity::windows_host {

class RegistryProcessorSource final : public ProcessorDescriptionSource {
 public:
  std::string_view Name() const override { return "registry CentralProcessor\\0"; }
  ProcessorDescription Read() const override;
};

}  // namespace identity::windows_host
