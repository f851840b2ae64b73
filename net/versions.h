#pragma once
// The network libraries this program runs on, for support and release checks.
#include <string>

namespace net {

// "libcurl 7.88.1, OpenSSL/3.0.19" as the linked libraries report themselves.
std::string NetworkLibraryVersions();

}  // namespace net
