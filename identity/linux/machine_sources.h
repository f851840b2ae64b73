#pragma once
// The sources of this Linux machine, bundled so one object can feed the portable assembly.
#include "identity/linux/adapter_source.h"
#include "identity/linux/disk_source.h"
#include "identity/linux/firmware_source.h"
#include "identity/linux/processor_sources.h"
#include "identity/linux/volume_source.h"
#include "identity/sources.h"

namespace identity::linux_host {

class MachineSources {
 public:
  // Points into this object: keep it alive while the result is used.
  FingerprintSources Sources() const {
    FingerprintSources sources;
    sources.processor = &cpuid_;
    sources.description = &cpuinfo_;
    sources.firmware = {&firmware_};
    sources.disk = &disk_;
    sources.volume = &volume_;
    sources.adapters = &adapters_;
    return sources;
  }

  const LinuxDiskSource& Disk() const { return disk_; }
  const SysfsAdapterSource& Adapters() const { return adapters_; }

 private:
  CpuidSource cpuid_;
  CpuinfoSource cpuinfo_;
  SysfsFirmwareSource firmware_;
  LinuxDiskSource disk_;
  RootVolumeSource volume_;
  SysfsAdapterSource adapters_;
};

}  // namespace identity::linux_host
