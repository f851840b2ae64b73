#pragma once
// The serial number of the first volume the system's volume enumeration returns.
#include "identity/sources.h"

namespace identity::windows_host {

class FirstVolumeSource final : public VolumeSource {
 public:
  std::string_view Name() const override { return "first volume serial"; }
  std::optional<std::uint32_t> Serial() const override;
};

}  // namespace identity::windows_host
