#pragma once
// Machine identity: the fingerprint string, the user id derived from it, and the channel code
// of the executable's name. The portable rules take raw data from the interfaces in
// identity/sources.h; the functions without arguments read this machine.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "identity/adapter.h"
#include "identity/channel.h"
#include "identity/disk.h"
#include "identity/fingerprint.h"
#include "identity/sources.h"
#include "identity/user_id.h"

namespace identity {

// The fingerprint of this machine. Never fails: a source that cannot read contributes its
// placeholder.
std::string BuildFingerprint();

// The twelve pieces of this machine's fingerprint with the source each came from.
FingerprintPieces ReadFingerprintPieces();

// Serial number and model of the first disk that gives an acceptable serial.
DiskIdentity ReadDiskIdentity();

// The adapter address of piece 12, or nothing.
std::optional<MacAddress> PickAdapterAddress();

// The two adapter lists of this machine; nothing when the list cannot be read.
std::optional<std::vector<MacAddress>> ListSnmpAddresses();
std::optional<std::vector<MacAddress>> ListNetbiosAddresses();

}  // namespace identity
