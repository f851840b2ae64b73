// The argument-free entry points: the portable rules fed by this machine's sources.
#include "identity/identity.h"
#include "identity/linux/machine_sources.h"

namespace identity {

// The overload that takes sources does the work. The machine object is a named local because the
// sources it hands over point into it, so it has to live until that call returns.
std::string BuildFingerprint() {
  const linux_host::MachineSources machine;
  return BuildFingerprint(machine.Sources());
}

FingerprintPieces ReadFingerprintPieces() {
  const linux_host::MachineSources machine;
  return CollectFingerprintPieces(machine.Sources());
}

DiskIdentity ReadDiskIdentity() {
  const linux_host::MachineSources machine;
  return ReadDiskIdentity(&machine.Disk());
}

// The chosen adapter is reduced to its address here, and no choice stays an empty result.
std::optional<MacAddress> PickAdapterAddress() {
  const linux_host::MachineSources machine;
  const auto choice = PickAdapterAddress(&machine.Adapters());
  return choice ? std::optional(choice->address) : std::nullopt;
}

// Needs the adapter source alone, so no full bundle is built.
std::optional<std::vector<MacAddress>> ListSnmpAddresses() {
  return linux_host::SysfsAdapterSource().SnmpAddresses();
}

std::optional<std::vector<MacAddress>> ListNetbiosAddresses() {
  return linux_host::SysfsAdapterSource().NetbiosAddresses();
}

}  // namespace identity
