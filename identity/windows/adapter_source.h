#pragma once
// The two adapter lists: the system's adapter table (GetAdaptersInfo, the IP helper's view of
// the interface table) holding the Ethernet-type adapters in interface order, and the adapter
// status of every NetBIOS LAN adapter. The parsing of each reply is apart from the calls.
#include <windows.h>
// iphlpapi.h and nb30.h need the types of windows.h first.
#include <iphlpapi.h>
#include <nb30.h>

#include <cstdint>
#include <span>
#include <vector>

#include "identity/sources.h"

namespace identity::windows_host {

// What the choice needs of one entry of the adapter table.
struct AdapterRecord {
  std::uint32_t index = 0;  // interface index
  std::uint32_t type = 0;   // interface type; 6 is Ethernet
  std::vector<std::uint8_t> address;
};

// The entries of an adapter table in the order of its links.
std::vector<AdapterRecord> WalkAdapterInfo(const IP_ADAPTER_INFO* first);

// The Ethernet-type addresses by interface index, as the interface table is walked: other
// types, addresses shorter than six bytes and all-zero addresses are left out.
std::vector<MacAddress> EthernetAddresses(std::vector<AdapterRecord> records);

// The LAN adapter numbers of an enumeration reply: a count byte, then the numbers.
std::vector<std::uint8_t> LanaNumbers(std::span<const std::uint8_t> enumeration);

// The adapter address at the start of an adapter status reply.
std::optional<MacAddress> AddressFromAdapterStatus(std::span<const std::uint8_t> status);

class WindowsAdapterSource final : public AdapterSource {
 public:
  std::string_view SnmpName() const override { return "GetAdaptersInfo Ethernet"; }
  std::string_view NetbiosName() const override { return "NetBIOS adapter status"; }
  std::optional<std::vector<MacAddress>> SnmpAddresses() const override;
  std::optional<std::vector<MacAddress>> NetbiosAddresses() const override;
};

}  // namespace identity::windows_host
