#pragma once
// The process-wide identity values: written once by start-up on the main thread before any other
// thread starts, only read afterwards.
#include <cstdint>
#include <string>

namespace pages {

struct ClientValues {
  std::string fingerprint;       // the machine fingerprint string, exact bytes
  std::string userId;            // 32 lower-case hex digits
  std::string channel = "main";  // sales channel code
};

const ClientValues& Client();
void SetClient(ClientValues values);

}  // namespace pages
