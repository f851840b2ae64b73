/*
 * Picks each store setting at run time, the environment's value before the compiled-in default,
 * and trims the base URL so that paths can be appended directly.
 */
#include "store/settings.h"

#include <cstdlib>

#ifndef STORE_BASE_URL
#define STORE_BASE_URL "https://127.0.0.1:8443"
#endif
#ifndef STORE_CA_FILE
#define STORE_CA_FILE ""
#endif

namespace store {
namespace {

// An exported but empty variable gives the fallback, so the environment cannot blank out a
// compiled-in value.
std::string FromEnvironment(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::string(value) : std::string(fallback);
}

}  // namespace

StoreSettings LoadStoreSettings() {
  StoreSettings settings;
  settings.baseUrl = FromEnvironment("TARNWICK_STORE_URL", STORE_BASE_URL);
  // Endpoint paths start with '/', so a trailing slash would double it.
  while (!settings.baseUrl.empty() && settings.baseUrl.back() == '/') settings.baseUrl.pop_back();
  settings.caFile = FromEnvironment("TARNWICK_STORE_CA", STORE_CA_FILE);
  return settings;
}

}  // namespace store
