#pragma once
// The sources of this Windows machine, bundled so one object can feed the portable assembly.
#include "identity/cpuid_source.h"
#include "identity/sources.h"
#include "identity/windows/adapter_source.h"
#include "identity/windows/disk_source.h"
#include "identity/windows/firmware_source.h"
#include "identity/windows/processor_registry.h"
#include "identity/windows/volume_source.h"

namespace identity::windows_host {

class MachineSources {
 public:
  // Points into this object: keep it alive while the result is used.
  FingerprintSources Sources() const {
    FingerprintSources sources;
    sources.processor = &cpuid_;
    sources.description = &registry_;
    sources.firmware = {&firmwareTable_, &firmwareRegistry_};
    sources.disk = &disk_;
    sources.volume = &volume_;
    sources.adapters = &adapters_;
    return sources;
  }

  const WindowsDiskSource& Disk() const { return disk_; }
  const WindowsAdapterSource& Adapters() const { return adapters_; }

 private:
  CpuidInstruction cpuid_;
  RegistryProcessorSource registry_;
  FirmwareTableSource firmwareTable_;
  RegistryFirmwareSource firmwareRegistry_;
  WindowsDiskSource disk_;
  FirstVolumeSource volume_;
  WindowsAdapterSource adapters_;
};

}  // namespace identity::windows_host
