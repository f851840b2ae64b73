#pragma once
// The raw data the fingerprint is built from. Each interface hands over bytes exactly as the
// machine delivers them; every rule that turns them into text lives in the portable code, so a
// backend for another system only has to implement these interfaces. A source that cannot read
// answers "nothing" (an empty optional or an empty list); it never throws.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace identity {

struct CpuidRegisters {
  std::uint32_t eax = 0;
  std::uint32_t ebx = 0;
  std::uint32_t ecx = 0;
  std::uint32_t edx = 0;
};

// The processor identification instruction.
class ProcessorSource {
 public:
  virtual ~ProcessorSource() = default;
  virtual std::string_view Name() const = 0;
  // Registers of one leaf; nothing when the instruction raised or does not exist here.
  virtual std::optional<CpuidRegisters> Cpuid(std::uint32_t leaf) const = 0;
};

// The system's description of processor 0: its marketing name and an identifier text such as
// "Intel64 Family 6 Model 158 Stepping 10".
struct ProcessorDescription {
  std::optional<std::string> name;        // nothing: the description cannot be read at all
  std::optional<std::string> identifier;  // nothing: only the name could be read
};

class ProcessorDescriptionSource {
 public:
  virtual ~ProcessorDescriptionSource() = default;
  virtual std::string_view Name() const = 0;
  virtual ProcessorDescription Read() const = 0;
};

// The SMBIOS structure table with the version the firmware declares for it.
struct FirmwareTable {
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
  std::vector<std::uint8_t> structures;
};

class FirmwareSource {
 public:
  virtual ~FirmwareSource() = default;
  virtual std::string_view Name() const = 0;
  virtual std::optional<FirmwareTable> Read() const = 0;
};

// 512 bytes of ATA IDENTIFY data, 256 little-endian words.
using IdentifyBlock = std::array<std::uint8_t, 512>;

// The three ways of asking the first disks who they are, in the order they are tried. Each
// list is in drive order and holds one entry per drive that answered.
class DiskSource {
 public:
  virtual ~DiskSource() = default;
  // IDENTIFY through the SMART interface.
  virtual std::vector<IdentifyBlock> SmartIdentify() const = 0;
  // IDENTIFY through a SCSI miniport: every block the controllers returned, unfiltered.
  virtual std::vector<IdentifyBlock> MiniportIdentify() const = 0;
  // Storage device descriptors: 32-bit offsets of vendor, product, revision and serial
  // texts at bytes 12, 16, 20 and 24, the texts zero-terminated inside the buffer.
  virtual std::vector<std::vector<std::uint8_t>> StorageDescriptors() const = 0;
  virtual std::string_view SmartName() const = 0;
  virtual std::string_view MiniportName() const = 0;
  virtual std::string_view DescriptorName() const = 0;
};

class VolumeSource {
 public:
  virtual ~VolumeSource() = default;
  virtual std::string_view Name() const = 0;
  // Serial number of the system's first volume; nothing when it cannot be read.
  virtual std::optional<std::uint32_t> Serial() const = 0;
};

using MacAddress = std::array<std::uint8_t, 6>;

// The two adapter lists, in discovery order. Nothing means the interface cannot be used.
class AdapterSource {
 public:
  virtual ~AdapterSource() = default;
  virtual std::string_view SnmpName() const = 0;
  virtual std::string_view NetbiosName() const = 0;
  virtual std::optional<std::vector<MacAddress>> SnmpAddresses() const = 0;
  virtual std::optional<std::vector<MacAddress>> NetbiosAddresses() const = 0;
};

// Everything one fingerprint is built from. A null pointer is a source that answers nothing.
// The pointers do not own; the sources must outlive the call.
struct FingerprintSources {
  const ProcessorSource* processor = nullptr;
  const ProcessorDescriptionSource* description = nullptr;
  std::vector<const FirmwareSource*> firmware;  // tried in order; the first that delivers wins
  const DiskSource* disk = nullptr;
  const VolumeSource* volume = nullptr;
  const AdapterSource* adapters = nullptr;
};

}  // namespace identity
