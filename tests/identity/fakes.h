/*
 * Replaces the machine's hardware with values set by a test: each class returns what its public
 * fields hold, and two helper functions build raw disk replies byte by byte. An unset optional or
 * an empty list is how a source gives no answer. Results are returned by value and nothing is
 * remembered between calls, so a test may change a field and ask again.
 */
#pragma once
// Sources that answer from values set by the test.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "identity/sources.h"

namespace identity::testing {

class FakeProcessor final : public ProcessorSource {
 public:
  std::map<std::uint32_t, CpuidRegisters> leaves;  // a missing leaf raises
  std::string_view Name() const override { return "fake cpuid"; }
  std::optional<CpuidRegisters> Cpuid(std::uint32_t leaf) const override {
    // Uses find because operator[] is not available in a const method, and it would add a zeroed
    // leaf where a missing one must give no value.
    const auto it = leaves.find(leaf);
    return it == leaves.end() ? std::nullopt : std::optional(it->second);
  }
};

class FakeDescription final : public ProcessorDescriptionSource {
 public:
  ProcessorDescription description;
  std::string_view Name() const override { return "fake registry"; }
  ProcessorDescription Read() const override { return description; }
};

class FakeFirmware final : public FirmwareSource {
 public:
  std::optional<FirmwareTable> table;
  std::string_view Name() const override { return "fake firmware"; }
  std::optional<FirmwareTable> Read() const override { return table; }
};

class FakeDisk final : public DiskSource {
 public:
  std::vector<IdentifyBlock> smart;
  std::vector<IdentifyBlock> miniport;
  std::vector<std::vector<std::uint8_t>> descriptors;
  // The counters are mutable because the source methods are const. A count of 0 after a search
  // proves that it ended before reaching that method.
  mutable int miniportAsked = 0;
  mutable int descriptorsAsked = 0;
  std::vector<IdentifyBlock> SmartIdentify() const override { return smart; }
  std::vector<IdentifyBlock> MiniportIdentify() const override {
    ++miniportAsked;
    return miniport;
  }
  std::vector<std::vector<std::uint8_t>> StorageDescriptors() const override {
    ++descriptorsAsked;
    return descriptors;
  }
  std::string_view SmartName() const override { return "smart"; }
  std::string_view MiniportName() const override { return "miniport"; }
  std::string_view DescriptorName() const override { return "descriptor"; }
};

class FakeVolume final : public VolumeSource {
 public:
  std::optional<std::uint32_t> serial;
  std::string_view Name() const override { return "fake volume"; }
  std::optional<std::uint32_t> Serial() const override { return serial; }
};

class FakeAdapters final : public AdapterSource {
 public:
  // Unset means that the list could not be read, which is different from a list that was read and
  // is empty.
  std::optional<std::vector<MacAddress>> snmp;
  std::optional<std::vector<MacAddress>> netbios;
  mutable int netbiosAsked = 0;
  std::string_view SnmpName() const override { return "snmp"; }
  std::string_view NetbiosName() const override { return "netbios"; }
  std::optional<std::vector<MacAddress>> SnmpAddresses() const override { return snmp; }
  std::optional<std::vector<MacAddress>> NetbiosAddresses() const override {
    ++netbiosAsked;
    return netbios;
  }
};

// IDENTIFY data with the serial and model written into their ATA fields (space padded, first
// character of each pair in the high byte).
inline IdentifyBlock MakeIdentify(std::string serial, std::string model) {
  // Zeroes the block, so the bytes outside the serial and model fields are 0.
  IdentifyBlock block{};
  // Pads a short text and cuts a long one. Both lengths are even, which keeps text[i + 1] below in
  // range.
  serial.resize(20, ' ');
  model.resize(40, ' ');
  const auto put = [&block](std::size_t firstWord, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); i += 2) {
      // For the serial "SER1" at word 10, bytes 20 to 23 become 'E', 'S', '1', 'R'.
      block[2 * firstWord + i] = static_cast<std::uint8_t>(text[i + 1]);
      block[2 * firstWord + i + 1] = static_cast<std::uint8_t>(text[i]);
    }
  };
  put(10, serial);
  put(27, model);
  return block;
}

// A storage descriptor holding the texts as given (no byte order games), 0 offset for nothing.
inline std::vector<std::uint8_t> MakeDescriptor(std::optional<std::string> product,
                                                std::optional<std::string> serial) {
  // The first text starts right after these 36 bytes, so its offset is 36, never the 0 that means
  // no text.
  std::vector<std::uint8_t> buffer(36, 0);
  const auto put = [&buffer](std::size_t field, const std::optional<std::string>& text) {
    if (!text) return;
    // Must be taken before the text is appended, because the current end of the buffer is where
    // the text will start.
    const auto offset = static_cast<std::uint32_t>(buffer.size());
    // Stored low byte first: offset 36 becomes 0x24 0 0 0.
    for (int i = 0; i < 4; ++i) buffer[field + i] = (offset >> (8 * i)) & 0xFF;
    buffer.insert(buffer.end(), text->begin(), text->end());
    buffer.push_back(0);
  };
  // Each text adds its length plus one zero byte. With the product "Desc" at 36, the serial starts
  // at 41.
  put(16, product);
  put(24, serial);
  return buffer;
}

}  // namespace identity::testing
