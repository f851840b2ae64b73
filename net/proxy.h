#pragma once
// Which proxy a request goes through, as the system sets it, for store requests and files
// alike: the environment's https_proxy / HTTPS_PROXY / all_proxy / ALL_PROXY with no_proxy /
// NO_PROXY (the rules libcurl and most programs on Linux follow), and on Windows, when the
// environment names none, the user's proxy of the system settings (manual, PAC script or
// automatic detection).
#include <curl/curl.h>

#include <functional>
#include <optional>
#include <string>

namespace net {

struct ProxyChoice {
  std::string proxy;    // "" for a direct connection
  std::string noProxy;  // the environment's exclusions, handed to libcurl as they are
  bool ViaProxy() const { return !proxy.empty(); }
};

using EnvironmentReader = std::function<std::optional<std::string>(const char* name)>;

// The environment's proxy for url (https URLs read https_proxy first, http URLs http_proxy),
// with its exclusions already applied to url's host: a host that no_proxy names gets none.
ProxyChoice EnvironmentProxyFor(const std::string& url, const EnvironmentReader& environment);

// true when the no_proxy list names host: "*", the host itself, or a domain it lies in (a
// leading dot optional); a port in an entry is ignored, as libcurl does.
bool NoProxyNames(const std::string& noProxyList, const std::string& host);

// The proxy for url as this system sets it; override (tests, and a proxy given on the command
// line of a tool) replaces the system's choice when set ("" meaning a direct connection).
ProxyChoice ProxyFor(const std::string& url,
                     const std::optional<std::string>& override = std::nullopt);

// Sets the handle to use choice and nothing else (libcurl's own reading of the environment is
// replaced by the choice, which already contains it).
void ApplyProxy(CURL* handle, const ProxyChoice& choice);

}  // namespace net
