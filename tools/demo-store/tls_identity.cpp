/*
 * Makes or reloads a small certificate authority and the server certificate it signs, and hands
 * back the paths of the PEM files. EnsureTlsIdentity first settles the CA, from disk or new, then
 * issues a server certificate only when that certificate or its key is missing. Making a new CA
 * removes the old server certificate, which sends control into that second step. Keys,
 * certificates and files are held by unique_ptr, so a failing Check, which throws, still releases
 * them.
 */
#include "tls_identity.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>

namespace demostore {
namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct X509Free {
  void operator()(X509* p) const { X509_free(p); }
};
struct FileClose {
  void operator()(FILE* f) const { std::fclose(f); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;
using FilePtr = std::unique_ptr<FILE, FileClose>;

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("TLS identity: ") + what);
}

PkeyPtr NewKey() {
  PkeyPtr key(EVP_EC_gen("P-256"));
  Check(key != nullptr, "key generation failed");
  return key;
}

// The issuer goes into the context because the authority key identifier is read from it; a
// self-signed CA passes itself. "hash" digests the public key of cert, so the key has to be set
// first, and extensions have to be added before signing, which covers them.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  Check(ext != nullptr, "bad extension");
  const int added = X509_add_ext(cert, ext, -1);
  // X509_add_ext stores a copy, so ext is freed here on both outcomes, before Check can throw.
  X509_EXTENSION_free(ext);
  Check(added == 1, "cannot add extension");
}

// Returns an unsigned certificate with no issuer: the caller sets the issuer and the extensions,
// then signs.
X509Ptr NewCertificate(const char* commonName, EVP_PKEY* key, long serial) {
  X509Ptr cert(X509_new());
  Check(cert != nullptr, "X509_new");
  // The version field counts from zero, so 2 means X.509 v3, which extensions require.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Starting a day back (-86400 s) keeps the certificate valid for a client whose clock runs
  // somewhat behind.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -24L * 3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("Tarnwick demo store"), -1, -1,
                             0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  return cert;
}

// Writes beside the target and then renames, so a write callback that fails throws before the old
// file at path is touched. The callback returns 1 for success, as OpenSSL's PEM writers do.
void WritePem(const std::string& path, const std::function<int(FILE*)>& write, bool secret) {
  const std::string temporary = path + ".new";
  {
    FilePtr file(std::fopen(temporary.c_str(), "wb"));
    Check(file != nullptr, "cannot write into the state directory");
    // The mode is narrowed while the file is still empty, before the key's bytes go in.
    if (secret) ::chmod(temporary.c_str(), 0600);
    Check(write(file.get()) == 1, "cannot write PEM");
  }
  std::filesystem::rename(temporary, path);
}

PkeyPtr ReadKey(const std::string& path) {
  FilePtr file(std::fopen(path.c_str(), "rb"));
  Check(file != nullptr, "cannot read the CA key");
  PkeyPtr key(PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr));
  Check(key != nullptr, "unreadable CA key");
  return key;
}

X509Ptr ReadCert(const std::string& path) {
  FilePtr file(std::fopen(path.c_str(), "rb"));
  Check(file != nullptr, "cannot read the CA certificate");
  X509Ptr cert(PEM_read_X509(file.get(), nullptr, nullptr, nullptr));
  Check(cert != nullptr, "unreadable CA certificate");
  return cert;
}

}  // namespace

TlsIdentity EnsureTlsIdentity(const std::string& stateDir) {
  namespace fs = std::filesystem;
  fs::create_directories(stateDir);
  TlsIdentity identity{stateDir + "/ca.pem", stateDir + "/server.pem", stateDir + "/server.key"};
  const std::string caKeyPath = stateDir + "/ca.key";

  PkeyPtr caKey;
  X509Ptr caCert;
  // Both halves are needed: the certificate names the issuer, the key signs. If both exist but one
  // cannot be parsed, ReadKey or ReadCert throws instead of replacing a CA that clients may
  // already trust.
  if (fs::exists(identity.caCertPath) && fs::exists(caKeyPath)) {
    caKey = ReadKey(caKeyPath);
    caCert = ReadCert(identity.caCertPath);
  } else {
    caKey = NewKey();
    // Each generated CA has a name of its own: TLS clients look CAs up by name, and two demo
    // stores' CAs of one name in one trust store would hide each other.
    unsigned char tag[4] = {};
    Check(RAND_bytes(tag, sizeof tag) == 1, "no random bytes for the CA's name");
    char caName[64];
    std::snprintf(caName, sizeof caName, "Tarnwick demo store CA %02x%02x%02x%02x", tag[0], tag[1],
                  tag[2], tag[3]);
    caCert = NewCertificate(caName, caKey.get(), 1);
    X509_set_issuer_name(caCert.get(), X509_get_subject_name(caCert.get()));
    AddExtension(caCert.get(), caCert.get(), NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(caCert.get(), caCert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    // The server certificate's authority key identifier is taken from this one; without it
    // "keyid:always" would fail below.
    AddExtension(caCert.get(), caCert.get(), NID_subject_key_identifier, "hash");
    Check(X509_sign(caCert.get(), caKey.get(), EVP_sha256()) > 0, "CA signing failed");
    WritePem(
        caKeyPath,
        [&](FILE* f) {
          return PEM_write_PrivateKey(f, caKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
        },
        true);
    WritePem(
        identity.caCertPath, [&](FILE* f) { return PEM_write_X509(f, caCert.get()); }, false);
    fs::remove(identity.serverCertPath);  // a new CA invalidates an old server certificate
  }

  if (!fs::exists(identity.serverCertPath) || !fs::exists(identity.serverKeyPath)) {
    PkeyPtr key = NewKey();
    // The serial is the time in seconds, so a certificate reissued later under the same CA gets a
    // different one.
    X509Ptr cert = NewCertificate("127.0.0.1", key.get(), static_cast<long>(std::time(nullptr)));
    X509_set_issuer_name(cert.get(), X509_get_subject_name(caCert.get()));
    AddExtension(cert.get(), caCert.get(), NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(cert.get(), caCert.get(), NID_key_usage,
                 "critical,digitalSignature,keyEncipherment");
    AddExtension(cert.get(), caCert.get(), NID_ext_key_usage, "serverAuth");
    AddExtension(cert.get(), caCert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    AddExtension(cert.get(), caCert.get(), NID_authority_key_identifier, "keyid:always");
    Check(X509_sign(cert.get(), caKey.get(), EVP_sha256()) > 0, "server signing failed");
    WritePem(
        identity.serverKeyPath,
        [&](FILE* f) {
          return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
        },
        true);
    WritePem(
        identity.serverCertPath, [&](FILE* f) { return PEM_write_X509(f, cert.get()); }, false);
  }
  return identity;
}

}  // namespace demostore
