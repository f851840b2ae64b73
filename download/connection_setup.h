#pragma once
// Options every request of the engine shares, the size probe's and the transfer's: redirects,
// protocols, time to connect, and whom the engine trusts.
#include <curl/curl.h>

#include <string>

namespace download {

// Trust: the system's CA store (the bundle named by SSL_CERT_FILE when that is set, as for every
// OpenSSL program, else libcurl's default) plus, when storeCaFile is not empty, the CAs in that
// file, read once per such pair for the whole process. Verification of peer and host name always
// stays on.
void ConfigureConnection(CURL* handle, const std::string& url, const std::string& storeCaFile);

}  // namespace download
