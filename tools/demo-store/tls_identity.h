#pragma once
// The store's TLS identity: a local certificate authority and a server certificate for 127.0.0.1
// and localhost that it signs. Both are made on first start in the state directory and reused
// later, so a client configured once with the CA keeps trusting the store across restarts.
#include <string>

namespace demostore {

struct TlsIdentity {
  std::string caCertPath;
  std::string serverCertPath;
  std::string serverKeyPath;
};

// Loads the identity from stateDir, creating whatever is missing. Throws std::runtime_error when
// OpenSSL or the file system fails.
TlsIdentity EnsureTlsIdentity(const std::string& stateDir);

}  // namespace demostore
