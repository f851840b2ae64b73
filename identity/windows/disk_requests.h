#pragma once
// The buffers of the three disk requests: how each request is laid out and where the answer
// sits in each reply. Kept apart from the device calls so every layout is checked without a
// drive.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "identity/sources.h"

namespace identity::windows_host {

// Device control codes (CTL_CODE values of the storage, SMART and SCSI interfaces).
inline constexpr std::uint32_t kSmartGetVersion = 0x00074080;
inline constexpr std::uint32_t kSmartReceiveDriveData = 0x0007C088;
inline constexpr std::uint32_t kScsiMiniport = 0x0004D008;
inline constexpr std::uint32_t kStorageQueryProperty = 0x002D1400;

inline constexpr std::size_t kSmartVersionSize = 24;
inline constexpr std::size_t kSmartRequestSent = 32;  // of a 33-byte request
inline constexpr std::size_t kSmartReplySize = 528;
inline constexpr std::size_t kMiniportRequestSent = 60;
inline constexpr std::size_t kMiniportBufferSize = 557;
inline constexpr std::size_t kPropertyQuerySize = 12;
inline constexpr std::size_t kDescriptorReplySize = 10000;

// Drive and controller numbers asked by every method.
inline constexpr int kMaxDrives = 16;

// Byte 3 of the SMART version reply: which of the IDE positions hold a device (bits 0-3) and
// which of those are ATAPI (bits 4-7).
std::uint8_t IdeDeviceMap(std::span<const std::uint8_t> versionReply);

// IDENTIFY DEVICE (or ATAPI IDENTIFY when the map marks the drive as ATAPI) for drive `drive`.
std::array<std::uint8_t, 33> BuildSmartIdentifyRequest(int drive, std::uint8_t ideDeviceMap);
// The 512 IDENTIFY bytes after the 16-byte header of a SMART reply.
std::optional<IdentifyBlock> IdentifyFromSmartReply(std::span<const std::uint8_t> reply);

// The miniport identify request for drive 0 or 1 of a controller, in a buffer of 557 bytes
// that also takes the reply.
std::vector<std::uint8_t> BuildMiniportIdentifyRequest(int drive);
// The 512 IDENTIFY bytes at offset 44 of a miniport reply.
std::optional<IdentifyBlock> IdentifyFromMiniportReply(std::span<const std::uint8_t> reply);

// The first `returned` bytes of a descriptor reply: the decoding must not read what the driver
// did not write.
std::vector<std::uint8_t> DescriptorFromReply(std::span<const std::uint8_t> reply,
                                              std::size_t returned);

}  // namespace identity::windows_host
