/*
 * Lays out the request buffers byte by byte and cuts the answers out of the replies, with no
 * device call of its own. The builders write at fixed offsets into zeroed buffers, so bytes not
 * set stay zero; the readers check lengths before copying.
 */
#include "identity/windows/disk_requests.h"

#include <algorithm>
#include <cstring>

namespace identity::windows_host {
namespace {

constexpr std::size_t kIdentifySize = 512;
constexpr std::size_t kSmartReplyHeader = 16;
// The 28 header bytes plus the same 16 that precede the data in a SMART reply.
constexpr std::size_t kMiniportReplyHeader = 44;
constexpr std::uint8_t kIdentifyDevice = 0xEC;
constexpr std::uint8_t kAtapiIdentify = 0xA1;

void PutLe32(std::span<std::uint8_t> buffer, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) {
    buffer[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

std::optional<IdentifyBlock> IdentifyAt(std::span<const std::uint8_t> reply, std::size_t at) {
  if (reply.size() < at + kIdentifySize) {
    return std::nullopt;
  }
  IdentifyBlock block{};
  std::copy_n(reply.begin() + static_cast<std::ptrdiff_t>(at), kIdentifySize, block.begin());
  return block;
}

}  // namespace

std::uint8_t IdeDeviceMap(std::span<const std::uint8_t> versionReply) {
  return versionReply.size() > 3 ? versionReply[3] : 0;
}

std::array<std::uint8_t, 33> BuildSmartIdentifyRequest(int drive, std::uint8_t ideDeviceMap) {
  std::array<std::uint8_t, 33> request{};
  PutLe32(request, 0, kIdentifySize);                                 // buffer size
  request[5] = 1;                                                     // sector count
  request[9] = static_cast<std::uint8_t>((drive & 1) ? 0xB0 : 0xA0);  // master / slave
  // The map has ATAPI bits for drives 0 to 3 only, hence the range test before the shift. With map
  // 0x21, drive 1 tests bit 5, which is set, and gets 0xA1; drive 0 gets 0xEC.
  const bool atapi = drive >= 0 && drive < 4 && ((ideDeviceMap >> (4 + drive)) & 1) != 0;
  request[10] = atapi ? kAtapiIdentify : kIdentifyDevice;
  request[12] = static_cast<std::uint8_t>(drive);
  return request;
}

std::optional<IdentifyBlock> IdentifyFromSmartReply(std::span<const std::uint8_t> reply) {
  return IdentifyAt(reply, kSmartReplyHeader);
}

std::vector<std::uint8_t> BuildMiniportIdentifyRequest(int drive) {
  std::vector<std::uint8_t> request(kMiniportBufferSize, 0);
  PutLe32(request, 0, 28);  // header length
  std::memcpy(request.data() + 4, "SCSIDISK", 8);
  PutLe32(request, 12, 10000);       // time-out
  PutLe32(request, 16, 0x001B0501);  // miniport control code: identify
  // The 557 buffer bytes minus the 28 of the header.
  PutLe32(request, 24, 529);         // length of what follows the header
  // Past the 28-byte header the fields sit as in the SMART request: command at 28 + 10, drive at
  // 28 + 12.
  request[38] = kIdentifyDevice;
  request[40] = static_cast<std::uint8_t>(drive);
  return request;
}

std::optional<IdentifyBlock> IdentifyFromMiniportReply(std::span<const std::uint8_t> reply) {
  return IdentifyAt(reply, kMiniportReplyHeader);
}

std::vector<std::uint8_t> DescriptorFromReply(std::span<const std::uint8_t> reply,
                                              std::size_t returned) {
  // A count larger than the buffer is capped to it.
  const std::size_t size = std::min(returned, reply.size());
  return std::vector<std::uint8_t>(reply.begin(),
                                   reply.begin() + static_cast<std::ptrdiff_t>(size));
}

}  // namespace identity::windows_host
