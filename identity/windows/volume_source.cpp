#include "identity/windows/volume_source.h"

#include <windows.h>

namespace identity::windows_host {
namespace {

// Ends a volume enumeration.
class VolumeEnumeration {
 public:
  VolumeEnumeration(char* name, DWORD size) : handle_(FindFirstVolumeA(name, size)) {}
  VolumeEnumeration(const VolumeEnumeration&) = delete;
  VolumeEnumeration& operator=(const VolumeEnumeration&) = delete;
  ~VolumeEnumeration() {
    if (Valid()) FindVolumeClose(handle_);
  }
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

}  // namespace

std::optional<std::uint32_t> FirstVolumeSource::Serial() const {
  char volume[MAX_PATH] = {};
  const VolumeEnumeration enumeration(volume, sizeof volume);
  if (!enumeration.Valid()) {
    return std::nullopt;
  }
  // The volume path keeps its trailing backslash: the call wants the root of the volume.
  DWORD serial = 0;
  if (!GetVolumeInformationA(volume, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(serial);
}

}  // namespace identity::windows_host
