#include "download/connection_setup.h"

#include "download/curl_resources.h"
#include "download/local_files.h"
#include "exec/per_thread.h"
#include "net/network_limits.h"
#include "net/proxy.h"
#include "platform/files.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace download {
namespace {

constexpr long kMaxRedirects = 5;
constexpr const char* kWebProtocols = "http,https";
constexpr const char* kSecureProtocols = "https";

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

// Where the system's CAs are: the bundle named by SSL_CERT_FILE, else the directory named by
// SSL_CERT_DIR, as for every OpenSSL program; else libcurl's built-in CA directory, else its
// bundle (on Windows: the roots of the Windows certificate store). A directory of hashed names
// is read one CA at a time, when a peer's chain asks for it; a bundle is parsed whole, which
// costs more than a small file's transfer.
struct SystemCas {
  bool directory = false;
  std::string path;
  // The Windows certificate store's roots, which libcurl adds to the trust store of each new
  // connection (CURLSSLOPT_NATIVE_CA) after SetUpTlsContext has installed it, so that they
  // and the store's CA verify together.
  bool windowsRoots = false;
};

SystemCas FindSystemCas() {
  if (const char* bundle = std::getenv("SSL_CERT_FILE"); bundle != nullptr && *bundle != '\0') {
    return {false, bundle};
  }
  if (const char* folder = std::getenv("SSL_CERT_DIR"); folder != nullptr && *folder != '\0') {
    return {true, folder};
  }
#ifdef _WIN32
  // No built-in places: X509_get_default_cert_file() names a path of the build machine there.
  static const SystemCas builtIn{false, std::string(), true};
#else
  // libcurl's built-in places do not change while the process runs.
  static const SystemCas builtIn = [] {
    const CurlEasy handle = MakeCurlEasy();
    char* folder = nullptr;
    if (handle && curl_easy_getinfo(handle.get(), CURLINFO_CAPATH, &folder) == CURLE_OK &&
        folder != nullptr && IsExistingDirectory(folder)) {
      return SystemCas{true, folder};
    }
    char* bundle = nullptr;
    if (handle && curl_easy_getinfo(handle.get(), CURLINFO_CAINFO, &bundle) == CURLE_OK &&
        bundle != nullptr) {
      return SystemCas{false, bundle};
    }
    return SystemCas{false, X509_get_default_cert_file()};
  }();
#endif
  return builtIn;
}

std::string TrustKey(const SystemCas& system, const std::string& storeCaFile) {
  return (system.windowsRoots ? "windows:"
          : system.directory  ? "dir:"
                              : "file:") +
         system.path + '\n' + storeCaFile;
}

using Certificates = std::vector<std::unique_ptr<X509, X509Free>>;

Certificates ReadCertificates(const std::string& file) {
  Certificates certificates;
  std::unique_ptr<BIO, BioFree> in(BIO_new_file(file.c_str(), "r"));
  if (!in) {
    ERR_clear_error();
    return certificates;  // an unreadable file adds nothing; verification stays on
  }
  while (std::unique_ptr<X509, X509Free> certificate{
      PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr)}) {
    certificates.push_back(std::move(certificate));
  }
  ERR_clear_error();  // the end of the file reads as an error
  return certificates;
}

void AddCertificates(X509_STORE* store, const Certificates& certificates) {
  for (const auto& certificate : certificates) {
    X509_STORE_add_cert(store, certificate.get());  // a CA already present is no error
  }
}

// The store's CAs, parsed once per version of their file for the whole process: each thread's
// trust store adds the same certificates (OpenSSL counts the references; a parsed certificate is
// only read, and OpenSSL locks what it caches inside one). Parsing them once per worker cost
// each of 32 workers about 0.2 ms before its first connection.
std::shared_ptr<const Certificates> StoreCertificates(const std::string& file) {
  struct Parsed {
    platform::FileStamp version;  // a file written anew under the same name is read again
    std::shared_ptr<const Certificates> certificates;
  };
  static std::mutex mutex;
  static auto& parsed = *new std::map<std::string, Parsed>();
  const platform::FileStamp version = platform::StampOf(file);
  std::lock_guard lock(mutex);
  Parsed& entry = parsed[file];
  if (!entry.certificates || !(entry.version == version)) {
    entry.version = version;
    entry.certificates = std::make_shared<const Certificates>(ReadCertificates(file));
  }
  return entry.certificates;
}

void AddSystemCas(X509_STORE* store, const SystemCas& system) {
  if (!system.directory) {
    AddCertificates(store, ReadCertificates(system.path));  // this store is made once
    return;
  }
  // The store keeps the lookup; CAs found through it stay cached in the store.
  X509_LOOKUP* lookup = X509_STORE_add_lookup(store, X509_LOOKUP_hash_dir());
  if (lookup == nullptr ||
      X509_LOOKUP_add_dir(lookup, system.path.c_str(), X509_FILETYPE_PEM) != 1) {
    ERR_clear_error();  // no system CAs: only the store's CA verifies peers
  }
}

TrustStore MakeTrustStore(const SystemCas& system, const std::string& storeCaFile) {
  TrustStore store(X509_STORE_new());
  if (store) {
    AddSystemCas(store.get(), system);
    if (!storeCaFile.empty()) {
      AddCertificates(store.get(), *StoreCertificates(storeCaFile));
    }
  }
  return store;
}

// One trust store per (system CAs, store CA) pair. A bundle is parsed once for the whole
// process, and that store is only read afterwards, so all threads share it. A store that looks
// CAs up in a directory adds each one to itself when a chain first needs it; such a store is
// kept per thread (cheap: it starts with the store's CA alone), so that no two threads' TLS
// handshakes ever fill one store at the same time. Connections are set up on the thread of their
// transfer, and an SSL context keeps its own reference to the store it was given. The shared
// stores live as long as the process, because connections on pool threads may still be set up
// while it ends.
X509_STORE* TrustStoreFor(const SystemCas& system, const std::string& storeCaFile) {
  const std::string key = TrustKey(system, storeCaFile);
  if (system.directory) {
    static exec::PerThread<std::map<std::string, TrustStore>> threadStores;
    TrustStore& store = threadStores.Get()[key];
    if (!store) {
      store = MakeTrustStore(system, storeCaFile);
    }
    return store.get();
  }
  static std::mutex mutex;
  static auto& stores = *new std::map<std::string, TrustStore>();
  std::lock_guard lock(mutex);
  TrustStore& store = stores[key];
  if (!store) {
    store = MakeTrustStore(system, storeCaFile);
  }
  return store.get();
}

// Sets up the TLS context of a new connection. It gets the trust store of its configuration:
// the system's CAs plus the store's, so that both count (a download host may be signed by a
// public CA, the store by a private one). And it keeps its record buffers: libcurl asks OpenSSL
// to free them whenever they run empty, which costs an allocation of about 16 KiB and its release
// for nearly every record received and every request sent; kept, they take some 33 KiB per open
// connection (one per pool worker and trust setting).
CURLcode SetUpTlsContext(CURL* /*handle*/, void* sslContext, void* trustStore) {
  auto* store = static_cast<X509_STORE*>(trustStore);
  if (store == nullptr) {
    return CURLE_SSL_CACERT_BADFILE;  // never connect without the CAs to check the peer against
  }
  auto* context = static_cast<SSL_CTX*>(sslContext);
  SSL_CTX_set1_cert_store(context, store);
  SSL_CTX_clear_mode(context, SSL_MODE_RELEASE_BUFFERS);
  return CURLE_OK;
}

}  // namespace

void ConfigureConnection(CURL* handle, const std::string& url, const std::string& storeCaFile) {
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, kWebProtocols);
  // A file the store named over TLS stays on TLS: a redirect to plain http would let anyone on
  // the path hand over other bytes (a file without a digest has no other check). libcurl refuses
  // such a hop with CURLE_UNSUPPORTED_PROTOCOL, and the row fails. http to https stays allowed.
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR,
                   IsHttpsUrl(url) ? kSecureProtocols : kWebProtocols);
  // A server (or proxy) that takes longer than this to connect is not coming: the retries wait
  // and try again instead of hanging on one connection for minutes.
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(net::kNetworkLimits.connect.count()));
  // Files go through the same proxy as the store's requests, as the system sets it.
  net::ApplyProxy(handle, net::ProxyFor(url));
  // Verification stays on; the CAs come from the trust store installed below, so libcurl need
  // not read a bundle of its own for every connection.
  const SystemCas system = FindSystemCas();
  X509_STORE* trust = TrustStoreFor(system, storeCaFile);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(handle, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &SetUpTlsContext);
  curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, trust);
#ifdef _WIN32
  curl_easy_setopt(handle, CURLOPT_SSL_OPTIONS,
                   system.windowsRoots ? static_cast<long>(CURLSSLOPT_NATIVE_CA) : 0L);
#endif
  // libcurl would otherwise keep the first connection's CA store with the handle and put it in
  // place of the one installed above on later connections, whatever their trust settings.
  curl_easy_setopt(handle, CURLOPT_CA_CACHE_TIMEOUT, 0L);
}

CURL* ThreadTransferHandle(const std::string& storeCaFile) {
  // Released when the thread ends. One handle per trust configuration, like the shares below:
  // whatever a handle keeps between transfers never meets another trust setting.
  static exec::PerThread<std::map<std::string, CurlEasy>> handles;
  CurlEasy& handle = handles.Get()[TrustKey(FindSystemCas(), storeCaFile)];
  if (!handle) {
    handle = MakeCurlEasy();
  }
  return handle.get();
}

SharedConnections::SharedConnections(CURL* handle, const std::string& storeCaFile)
    : handle_(handle) {
  // Released when the worker thread ends, after its last transfer has detached.
  static exec::PerThread<std::map<std::string, std::unique_ptr<CurlShare>>> shares;
  std::unique_ptr<CurlShare>& share = shares.Get()[TrustKey(FindSystemCas(), storeCaFile)];
  if (!share) {
    share = std::make_unique<CurlShare>();
  }
  curl_easy_setopt(handle_, CURLOPT_SHARE, share->Get());
}

// A handle that outlives its transfer (the list keeps them) must not keep the thread's share.
SharedConnections::~SharedConnections() { curl_easy_setopt(handle_, CURLOPT_SHARE, nullptr); }

}  // namespace download
