#pragma once
// Choice of the network adapter address (fingerprint piece 12): virtual adapters score lower so
// a physical one wins whenever the machine has one.
#include <optional>
#include <string_view>

#include "identity/sources.h"

namespace identity {

// 0 for an ordinary address; -1 for 00-FF-..; -2 for VMware host, DEST and RAS addresses;
// -3 for all zero and all FF.
int ScoreAddress(const MacAddress& address);

struct AdapterChoice {
  MacAddress address{};
  std::string_view list;  // the list the address came from
};

// The SNMP list first; the NetBIOS list only when no SNMP address scored 0. Among equal scores
// the first one met wins. Nothing when no address scored above -3.
std::optional<AdapterChoice> PickAdapterAddress(const AdapterSource* source);

}  // namespace identity
