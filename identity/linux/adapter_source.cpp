/*
 * Builds both adapter lists from one kind of scan over the network class directory.
 * ListEthernetAdapters reads the type, index and address of each interface, notes whether it is
 * wireless or sits on a device, and sorts by index. SnmpAddresses then filters that result, while
 * NetbiosAddresses passes on every address. Each call scans the directory afresh, and an
 * unreadable directory gives nothing rather than an empty list.
 */
#include "identity/linux/adapter_source.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "identity/linux/file_util.h"

namespace identity::linux_host {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kEthernetType = "1";  // ARPHRD_ETHER

struct Adapter {
  long index = 0;
  MacAddress address{};
  bool onDevice = false;
  bool wireless = false;
};

// The whole text must be a number: "12" gives 12, while "12x", an empty text and an overflowing
// value give nothing.
std::optional<long> ParseIndex(const std::optional<std::string>& text) {
  long value = 0;
  if (!text || text->empty()) return std::nullopt;
  const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

std::optional<std::vector<Adapter>> ListEthernetAdapters(const std::string& dir) {
  std::error_code error;
  fs::directory_iterator it(dir, error);
  if (error) {
    return std::nullopt;
  }
  std::vector<Adapter> adapters;
  for (const auto& entry : it) {
    const std::string base = entry.path().string();
    // An unreadable type file gives an empty optional, which differs from "1", so such entries are
    // skipped too.
    if (ReadLine(base + "/type") != std::optional<std::string>(kEthernetType)) {
      continue;
    }
    const auto index = ParseIndex(ReadLine(base + "/ifindex"));
    const auto addressText = ReadLine(base + "/address");
    const auto address = addressText ? ParseMacAddress(*addressText) : std::nullopt;
    if (!index || !address) {
      continue;
    }
    Adapter adapter;
    adapter.index = *index;
    adapter.address = *address;
    // The error_code overloads keep a failed lookup from throwing; it counts as absent.
    adapter.onDevice = fs::exists(entry.path() / "device", error);
    adapter.wireless = fs::exists(entry.path() / "wireless", error) ||
                       fs::exists(entry.path() / "phy80211", error);
    adapters.push_back(adapter);
  }
  // Directory iteration has no fixed order, so without the sort the lists could change order
  // between runs.
  std::stable_sort(adapters.begin(), adapters.end(),
                   [](const Adapter& a, const Adapter& b) { return a.index < b.index; });
  return adapters;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Six digit pairs and five colons make 17 characters. With that length checked, the highest index
// read is 3 * 5 + 1 = 16, because the colon test is skipped for the last pair. For
// "02:fc:00:00:00:01" the second byte comes from characters 3 and 4: 15 * 16 + 12 = 252.
std::optional<MacAddress> ParseMacAddress(std::string_view text) {
  if (text.size() != 17) {
    return std::nullopt;
  }
  MacAddress address{};
  for (std::size_t i = 0; i < address.size(); ++i) {
    const int high = HexValue(text[3 * i]);
    const int low = HexValue(text[3 * i + 1]);
    if (high < 0 || low < 0 || (i < 5 && text[3 * i + 2] != ':')) {
      return std::nullopt;
    }
    address[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return address;
}

std::optional<std::vector<MacAddress>> SysfsAdapterSource::SnmpAddresses() const {
  const auto adapters = ListEthernetAdapters(dir_);
  if (!adapters) {
    return std::nullopt;
  }
  std::vector<MacAddress> addresses;
  for (const auto& a : *adapters) {
    // All-zero addresses are dropped from this list only; NetbiosAddresses keeps them.
    const bool allZero =
        std::all_of(a.address.begin(), a.address.end(), [](std::uint8_t b) { return b == 0; });
    if (a.onDevice && !a.wireless && !allZero) {
      addresses.push_back(a.address);
    }
  }
  return addresses;
}

std::optional<std::vector<MacAddress>> SysfsAdapterSource::NetbiosAddresses() const {
  const auto adapters = ListEthernetAdapters(dir_);
  if (!adapters) {
    return std::nullopt;
  }
  std::vector<MacAddress> addresses;
  for (const auto& a : *adapters) {
    addresses.push_back(a.address);
  }
  return addresses;
}

}  // namespace identity::linux_host
