/*
 * Asks 16 drive or controller numbers in turn by opening each device, sending its control requests
 * and keeping the replies that decode. The layouts come from the request builders; this code holds
 * the handles and makes the calls. A device that does not open or refuses its request is skipped,
 * so the lists can be shorter than the range asked and carry no drive numbers. Each handle lives
 * for one loop turn.
 */
#include "identity/windows/disk_source.h"

#include <windows.h>

#include <cstdio>
#include <span>
#include <string>

#include "identity/windows/disk_requests.h"
#include "platform/windows/win32_handles.h"

namespace identity::windows_host {
namespace {

using platform::win32::UniqueHandle;

// The pattern must hold exactly one %d for the number. Sharing for reading and writing is allowed
// because the system keeps its disks open while they are asked.
UniqueHandle OpenDevice(const char* pattern, int number, DWORD access) {
  char name[256];
  std::snprintf(name, sizeof name, pattern, number);
  return UniqueHandle(CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
}

// One control request; true when the driver accepted it. `output` receives the reply.
bool Control(const UniqueHandle& device, std::uint32_t code, std::span<std::uint8_t> input,
             std::span<std::uint8_t> output, DWORD& returned) {
  // Cleared first, so a failed call cannot leave the count of an earlier request.
  returned = 0;
  return DeviceIoControl(device.Get(), code, input.empty() ? nullptr : input.data(),
                         static_cast<DWORD>(input.size()), output.data(),
                         static_cast<DWORD>(output.size()), &returned, nullptr) != 0;
}

}  // namespace

std::vector<IdentifyBlock> WindowsDiskSource::SmartIdentify() const {
  std::vector<IdentifyBlock> blocks;
  for (int drive = 0; drive < kMaxDrives; ++drive) {
    const UniqueHandle device =
        OpenDevice("\\\\.\\PhysicalDrive%d", drive, GENERIC_READ | GENERIC_WRITE);
    if (!device.Valid()) {
      continue;
    }
    std::array<std::uint8_t, kSmartVersionSize> version{};
    DWORD returned = 0;
    // Its success is not needed: a failed call leaves the map zero and the drive is skipped.
    Control(device, kSmartGetVersion, {}, version, returned);
    const std::uint8_t map = IdeDeviceMap(version);
    if (map == 0) {
      continue;
    }
    auto request = BuildSmartIdentifyRequest(drive, map);
    std::array<std::uint8_t, kSmartReplySize> reply{};
    if (Control(device, kSmartReceiveDriveData, std::span(request).first(kSmartRequestSent), reply,
                returned)) {
      if (auto block = IdentifyFromSmartReply(reply)) blocks.push_back(*block);
    }
  }
  return blocks;
}

std::vector<IdentifyBlock> WindowsDiskSource::MiniportIdentify() const {
  std::vector<IdentifyBlock> blocks;
  for (int controller = 0; controller < kMaxDrives; ++controller) {
    const UniqueHandle device =
        OpenDevice("\\\\.\\Scsi%d:", controller, GENERIC_READ | GENERIC_WRITE);
    if (!device.Valid()) {
      continue;
    }
    // Each controller is asked for two drives, and the request is built anew for each because the
    // reply overwrites the buffer.
    for (int drive = 0; drive < 2; ++drive) {
      // One buffer carries the request out and the reply back (the driver copies both).
      std::vector<std::uint8_t> buffer = BuildMiniportIdentifyRequest(drive);
      DWORD returned = 0;
      // 60 bytes go out, the 28-byte header and 32 bytes of request, while the whole 557-byte
      // buffer is offered for the reply.
      if (Control(device, kScsiMiniport, std::span(buffer).first(kMiniportRequestSent), buffer,
                  returned)) {
        if (auto block = IdentifyFromMiniportReply(buffer)) blocks.push_back(*block);
      }
    }
  }
  return blocks;
}

std::vector<std::vector<std::uint8_t>> WindowsDiskSource::StorageDescriptors() const {
  std::vector<std::vector<std::uint8_t>> descriptors;
  for (int drive = 0; drive < kMaxDrives; ++drive) {
    // No access rights: the query works for every user.
    const UniqueHandle device = OpenDevice("\\\\.\\PhysicalDrive%d", drive, 0);
    if (!device.Valid()) {
      continue;
    }
    std::array<std::uint8_t, kPropertyQuerySize> query{};  // device property, standard query
    std::vector<std::uint8_t> reply(kDescriptorReplySize, 0);
    DWORD returned = 0;
    if (Control(device, kStorageQueryProperty, query, reply, returned)) {
      // Offsets inside a descriptor count from its first byte, so cutting the unused tail leaves
      // them valid.
      descriptors.push_back(DescriptorFromReply(reply, returned));
    }
  }
  return descriptors;
}

}  // namespace identity::windows_host
