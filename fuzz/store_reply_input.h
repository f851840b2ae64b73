#pragma once
// The fuzzers of the store replies read their input as: two bytes of HTTP status (little end
// first, signed), then the body. Seeds in fuzz/corpus/ use the same layout.
#include <cstddef>
#include <cstdint>
#include <string>

#include "store/request.h"

namespace fuzzinput {

inline store::Reply ReplyFromBytes(const std::uint8_t* data, std::size_t size) {
  store::Reply reply;
  if (size < 2) {
    reply.body.assign(reinterpret_cast<const char*>(data), size);
    return reply;
  }
  reply.status = static_cast<std::int16_t>(static_cast<std::uint16_t>(data[0] | (data[1] << 8)));
  reply.body.assign(reinterpret_cast<const char*>(data + 2), size - 2);
  return reply;
}

// The transport rule every classifier applies first.
inline bool PassesTransport(const store::Reply& reply) {
  return reply.status >= 200 && reply.status <= 206 && reply.body.size() > 10;
}

}  // namespace fuzzinput
