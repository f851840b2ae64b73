// The argument-free entry points: the portable rules fed by this machine's sources. Each system
// bundles its sources in a MachineSources class of the same shape.
#include "identity/identity.h"

#ifdef _WIN32
#include "identity/windows/machine_sources.h"
#else
#include "identity/linux/machine_sources.h"
#endif

namespace identity {
namespace {

#ifdef _WIN32
namespace host = windows_host;
#else
namespace host = linux_host;
#endif

}  // namespace

std::string BuildFingerprint() {
  const host::MachineSources machine;
  return BuildFingerprint(machine.Sources());
}

FingerprintPieces ReadFingerprintPieces() {
  const host::MachineSources machine;
  return CollectFingerprintPieces(machine.Sources());
}

DiskIdentity ReadDiskIdentity() {
  const host::MachineSources machine;
  return ReadDiskIdentity(&machine.Disk());
}

std::optional<MacAddress> PickAdapterAddress() {
  const host::MachineSources machine;
  const auto choice = PickAdapterAddress(&machine.Adapters());
  return choice ? std::optional(choice->address) : std::nullopt;
}

std::optional<std::vector<MacAddress>> ListSnmpAddresses() {
  return host::MachineSources().Adapters().SnmpAddresses();
}

std::optional<std::vector<MacAddress>> ListNetbiosAddresses() {
  return host::MachineSources().Adapters().NetbiosAddresses();
}

}  // namespace identity
