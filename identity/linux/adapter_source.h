#pragma once
// The two adapter lists from /sys/class/net. The SNMP list holds wired Ethernet adapters that
// sit on a device (not virtual, not wireless); the NetBIOS list every Ethernet-type adapter.
// Both are ordered by interface index, as the system numbers its interfaces.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "identity/sources.h"

namespace identity::linux_host {

// "02:fc:00:00:00:01" -> bytes; nothing for anything but six colon-separated hex pairs.
std::optional<MacAddress> ParseMacAddress(std::string_view text);

class SysfsAdapterSource final : public AdapterSource {
 public:
  explicit SysfsAdapterSource(std::string netDir = "/sys/class/net") : dir_(std::move(netDir)) {}
  std::string_view SnmpName() const override { return "wired adapters (sysfs)"; }
  std::string_view NetbiosName() const override { return "all Ethernet adapters (sysfs)"; }
  std::optional<std::vector<MacAddress>> SnmpAddresses() const override;
  std::optional<std::vector<MacAddress>> NetbiosAddresses() const override;

 private:
  std::string dir_;
};

}  // namespace identity::linux_host
