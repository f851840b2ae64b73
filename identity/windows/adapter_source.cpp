/*
 * Collects adapter addresses by two separate routes. The first reads the system's adapter table,
 * flattens its linked entries into plain records, then sorts and filters them into Ethernet
 * addresses. The second enumerates the NetBIOS LAN adapters, resets each one and takes the address
 * from its status reply. A route that cannot get its table or enumeration answers nothing, while
 * one that works but finds no adapter answers an empty list. The steps between the calls take
 * plain data, so they run without the system.
 */
#include "identity/windows/adapter_source.h"

#include <algorithm>
#include <cstring>

namespace identity::windows_host {
namespace {

constexpr std::uint32_t kEthernetType = MIB_IF_TYPE_ETHERNET;
constexpr std::size_t kEnumerationSize = 256;
constexpr std::size_t kStatusSize = 600;

// The adapter table in a buffer sized as the call asks; nothing when it cannot be read.
std::optional<std::vector<IP_ADAPTER_INFO>> ReadAdapterTable() {
  ULONG size = sizeof(IP_ADAPTER_INFO);
  std::vector<IP_ADAPTER_INFO> table(1);
  // The table may grow between the size answer and the read: ask again a few times.
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ULONG result = GetAdaptersInfo(table.data(), &size);
    if (result == ERROR_SUCCESS) {
      // The Next pointers lead into this very buffer. The move hands the buffer over, so they stay
      // valid; a copy would leave them pointing into freed memory.
      return std::optional(std::move(table));
    }
    if (result == ERROR_NO_DATA) {
      return std::vector<IP_ADAPTER_INFO>();
    }
    if (result != ERROR_BUFFER_OVERFLOW) {
      return std::nullopt;
    }
    // The division rounds down and the extra entry covers the remainder. The size is then raised
    // to the full buffer, because the next call reads it as the space available.
    table.resize(size / sizeof(IP_ADAPTER_INFO) + 1);
    size = static_cast<ULONG>(table.size() * sizeof(IP_ADAPTER_INFO));
  }
  return std::nullopt;
}

// One NetBIOS command; true when it returned 0 (NRC_GOODRET).
bool SendNetbios(UCHAR command, UCHAR lana, std::span<std::uint8_t> buffer) {
  NCB block{};
  block.ncb_command = command;
  block.ncb_lana_num = lana;
  block.ncb_buffer = buffer.empty() ? nullptr : buffer.data();
  block.ncb_length = static_cast<WORD>(buffer.size());
  if (command == NCBASTAT) {
    // The local adapter: call name "*" padded with zero bytes.
    block.ncb_callname[0] = '*';
  }
  return Netbios(&block) == NRC_GOODRET;
}

}  // namespace

std::vector<AdapterRecord> WalkAdapterInfo(const IP_ADAPTER_INFO* first) {
  std::vector<AdapterRecord> records;
  for (const IP_ADAPTER_INFO* info = first; info != nullptr; info = info->Next) {
    const std::size_t length =
        std::min<std::size_t>(info->AddressLength, MAX_ADAPTER_ADDRESS_LENGTH);
    records.push_back(AdapterRecord{
        info->Index, info->Type, std::vector<std::uint8_t>(info->Address, info->Address + length)});
  }
  return records;
}

std::vector<MacAddress> EthernetAddresses(std::vector<AdapterRecord> records) {
  // Entries with equal indexes keep their link order, so the same table gives the same list.
  std::stable_sort(
      records.begin(), records.end(),
      [](const AdapterRecord& a, const AdapterRecord& b) { return a.index < b.index; });
  std::vector<MacAddress> addresses;
  for (const AdapterRecord& record : records) {
    if (record.type != kEthernetType || record.address.size() < 6) {
      continue;
    }
    MacAddress address{};
    std::copy_n(record.address.begin(), address.size(), address.begin());
    if (std::all_of(address.begin(), address.end(), [](std::uint8_t b) { return b == 0; })) {
      continue;
    }
    addresses.push_back(address);
  }
  return addresses;
}

std::vector<std::uint8_t> LanaNumbers(std::span<const std::uint8_t> enumeration) {
  if (enumeration.empty()) {
    return {};
  }
  // The count byte is capped by the bytes present: a 256-byte reply yields 255 numbers at most,
  // and the reply {3, 0, 1} yields 0 and 1.
  const std::size_t count = std::min<std::size_t>(enumeration[0], enumeration.size() - 1);
  return std::vector<std::uint8_t>(enumeration.begin() + 1,
                                   enumeration.begin() + 1 + static_cast<std::ptrdiff_t>(count));
}

std::optional<MacAddress> AddressFromAdapterStatus(std::span<const std::uint8_t> status) {
  MacAddress address{};
  if (status.size() < address.size()) {
    return std::nullopt;
  }
  std::copy_n(status.begin(), address.size(), address.begin());
  return address;
}

std::optional<std::vector<MacAddress>> WindowsAdapterSource::SnmpAddresses() const {
  auto table = ReadAdapterTable();
  if (!table) {
    return std::nullopt;
  }
  return EthernetAddresses(WalkAdapterInfo(table->empty() ? nullptr : table->data()));
}

std::optional<std::vector<MacAddress>> WindowsAdapterSource::NetbiosAddresses() const {
  std::vector<std::uint8_t> enumeration(kEnumerationSize, 0);
  if (!SendNetbios(NCBENUM, 0, enumeration)) {
    return std::nullopt;
  }
  std::vector<MacAddress> addresses;
  for (const std::uint8_t lana : LanaNumbers(enumeration)) {
    // NetBIOS requires a reset of an adapter before other commands are sent to it. A failure here
    // or in the status call skips only this adapter.
    if (!SendNetbios(NCBRESET, lana, {})) {
      continue;
    }
    std::vector<std::uint8_t> status(kStatusSize, 0);
    if (!SendNetbios(NCBASTAT, lana, status)) {
      continue;
    }
    if (auto address = AddressFromAdapterStatus(status)) addresses.push_back(*address);
  }
  return addresses;
}

}  // namespace identity::windows_host
