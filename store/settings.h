#pragma once
// Where the client finds its store: the base URL and the CA bundle that signs the store's
// certificate. Both are build settings (STORE_BASE_URL, STORE_CA_FILE) that the environment
// variables TARNWICK_STORE_URL and TARNWICK_STORE_CA override for development, tests and the demo.
#include <string>

namespace store {

struct StoreSettings {
  std::string baseUrl;  // "https://host[:port]", no trailing slash
  std::string caFile;   // empty: the system's trust store
};

// Reads the build settings and the environment overrides (an empty variable counts as unset).
StoreSettings LoadStoreSettings();

}  // namespace store
