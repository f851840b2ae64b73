#include "download/connection_setup.h"

#include "download/curl_resources.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

namespace download {
namespace {

constexpr long kMaxRedirects = 5;
constexpr long kConnectTimeoutSeconds = 120;
constexpr const char* kWebProtocols = "http,https";

struct BioFree {
  void operator()(BIO* bio) const noexcept { BIO_free(bio); }
};
struct X509Free {
  void operator()(X509* certificate) const noexcept { X509_free(certificate); }
};
struct X509StoreFree {
  void operator()(X509_STORE* store) const noexcept { X509_STORE_free(store); }
};
using TrustStore = std::unique_ptr<X509_STORE, X509StoreFree>;

// The system's CA bundle: SSL_CERT_FILE when set, else the bundle libcurl was built to use.
std::string SystemBundle(CURL* handle) {
  if (const char* bundle = std::getenv("SSL_CERT_FILE"); bundle != nullptr && *bundle != '\0') {
    return bundle;
  }
  char* builtIn = nullptr;
  if (curl_easy_getinfo(handle, CURLINFO_CAINFO, &builtIn) == CURLE_OK && builtIn != nullptr) {
    return builtIn;
  }
  return X509_get_default_cert_file();
}

void AddCertificates(X509_STORE* store, const std::string& file) {
  std::unique_ptr<BIO, BioFree> in(BIO_new_file(file.c_str(), "r"));
  if (!in) {
    ERR_clear_error();
    return;  // an unreadable file adds nothing; verification stays on
  }
  while (std::unique_ptr<X509, X509Free> certificate{
      PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr)}) {
    X509_STORE_add_cert(store, certificate.get());  // a CA already present is no error
  }
  ERR_clear_error();  // the end of the file reads as an error
}

// One trust store per (system bundle, store CA) pair, read once: parsing the system bundle for
// every connection costs more than a small file's transfer. The stores live as long as the
// process, because connections on pool threads may still be set up while it ends.
X509_STORE* TrustStoreFor(const std::string& systemBundle, const std::string& storeCaFile) {
  static std::mutex mutex;
  static auto& stores = *new std::map<std::string, TrustStore>();
  std::lock_guard lock(mutex);
  TrustStore& store = stores[systemBundle + '\n' + storeCaFile];
  if (!store) {
    store.reset(X509_STORE_new());
    if (store) {
      AddCertificates(store.get(), systemBundle);
      if (!storeCaFile.empty()) {
        AddCertificates(store.get(), storeCaFile);
      }
    }
  }
  return store.get();
}

// Gives the connection the trust store of its configuration: the system's CAs plus the store's,
// so that both count (a download host may be signed by a public CA, the store by a private one).
CURLcode InstallTrustStore(CURL* /*handle*/, void* sslContext, void* trustStore) {
  auto* store = static_cast<X509_STORE*>(trustStore);
  if (store == nullptr) {
    return CURLE_SSL_CACERT_BADFILE;  // never connect without the CAs to check the peer against
  }
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), store);
  return CURLE_OK;
}

}  // namespace

void ConfigureConnection(CURL* handle, const std::string& url, const std::string& storeCaFile) {
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, kWebProtocols);
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, kWebProtocols);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  // Verification stays on; the CAs come from the trust store installed below, so libcurl need
  // not read a bundle of its own for every connection.
  X509_STORE* trust = TrustStoreFor(SystemBundle(handle), storeCaFile);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(handle, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &InstallTrustStore);
  curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, trust);
}

SharedConnections::SharedConnections(CURL* handle, const std::string& storeCaFile)
    : handle_(handle) {
  // Released when the worker thread ends, after its last transfer has detached.
  thread_local std::map<std::string, std::unique_ptr<CurlShare>> shares;
  std::unique_ptr<CurlShare>& share = shares[SystemBundle(handle) + '\n' + storeCaFile];
  if (!share) {
    share = std::make_unique<CurlShare>();
  }
  curl_easy_setopt(handle_, CURLOPT_SHARE, share->Get());
}

// A handle that outlives its transfer (the list keeps them) must not keep the thread's share.
SharedConnections::~SharedConnections() { curl_easy_setopt(handle_, CURLOPT_SHARE, nullptr); }

}  // namespace download
