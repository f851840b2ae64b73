#pragma once
// The first disks asked through device I/O control: IDENTIFY through the SMART interface and
// through a SCSI miniport (both need administrator rights), and the storage property query
// (needs none).
#include "identity/sources.h"

namespace identity::windows_host {

class WindowsDiskSource final : public DiskSource {
 public:
  std::vector<IdentifyBlock> SmartIdentify() const override;
  std::vector<IdentifyBlock> MiniportIdentify() const override;
  std::vector<std::vector<std::uint8_t>> StorageDescriptors() const override;
  std::string_view SmartName() const override { return "SMART IDENTIFY"; }
  std::string_view MiniportName() const override { return "SCSI miniport IDENTIFY"; }
  std::string_view DescriptorName() const override { return "storage property query"; }
};

}  // namespace identity::windows_host
