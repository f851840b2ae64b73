#pragma once
// Options every request of the engine shares, the size probe's and the transfer's: redirects,
// protocols, time to connect, and whom the engine trusts.
#include <curl/curl.h>

#include <string>

namespace download {

// Trust: the system's CAs (the bundle named by SSL_CERT_FILE or the directory named by
// SSL_CERT_DIR when set, as for every OpenSSL program, else libcurl's built-in CA directory or
// bundle) plus, when storeCaFile is not empty, the CAs in that file, set up once per such pair for
// the whole process. Verification of peer and host name always stays on.
void ConfigureConnection(CURL* handle, const std::string& url, const std::string& storeCaFile);

// The calling thread's easy handle for this trust configuration, made on first use and
// released when the thread ends; null only when libcurl is out of memory. One handle serves file
// after file, so its buffers and connection machinery are made once per thread instead of once
// per file. Whoever uses it resets it and sets every option it needs, on this thread only.
CURL* ThreadTransferHandle(const std::string& storeCaFile);

// Lets one transfer use the live connections, TLS sessions and resolved names that earlier
// transfers of the calling thread left with the same trust settings, and leaves its own there,
// for as long as this object lives. Connections are kept per thread because libcurl's shared
// connection cache is documented as unsafe between concurrent threads; each pool worker runs one
// transfer at a time, so files on one worker reuse each other's connections. A connection is
// never reused under other trust settings: each configuration has a cache of its own.
// Construct and destroy on the thread that runs the transfer, around curl_easy_perform.
class SharedConnections {
 public:
  SharedConnections(CURL* handle, const std::string& storeCaFile);
  ~SharedConnections();
  SharedConnections(const SharedConnections&) = delete;
  SharedConnections& operator=(const SharedConnections&) = delete;

 private:
  CURL* handle_;
};

}  // namespace download
