#include "net/proxy.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string_view>

#include "platform/system_proxy.h"

namespace net {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return text;
}

// "https://user:pw@host:port/path" -> scheme "https", host "host" (lower case, without the
// brackets of an IPv6 address).
struct UrlParts {
  std::string scheme;
  std::string host;
};

UrlParts SplitUrl(const std::string& url) {
  UrlParts parts;
  const auto schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos) return parts;
  parts.scheme = Lower(std::string_view(url).substr(0, schemeEnd));
  std::string_view rest = std::string_view(url).substr(schemeEnd + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  if (!rest.empty() && rest.front() == '[') {
    const auto close = rest.find(']');
    parts.host = Lower(rest.substr(1, close == std::string_view::npos ? rest.size() : close - 1));
  } else {
    parts.host = Lower(rest.substr(0, rest.find(':')));
  }
  return parts;
}

std::optional<std::string> FirstSet(const EnvironmentReader& environment,
                                    std::initializer_list<const char*> names) {
  for (const char* name : names) {
    std::optional<std::string> value = environment(name);
    if (value && !Trim(*value).empty()) return std::string(Trim(*value));
  }
  return std::nullopt;
}

std::optional<std::string> ReadProcessEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

bool NoProxyNames(const std::string& noProxyList, const std::string& host) {
  const std::string wanted = Lower(host);
  std::string_view list = noProxyList;
  while (!list.empty()) {
    const auto comma = list.find(',');
    std::string_view entry = Trim(list.substr(0, comma));
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    if (entry == "*") return true;
    if (!entry.empty() && entry.front() == '[') {
      entry.remove_prefix(1);
      entry = entry.substr(0, entry.find(']'));
    } else if (std::count(entry.begin(), entry.end(), ':') == 1) {
      entry = entry.substr(0, entry.find(':'));  // host:port
    }
    if (!entry.empty() && entry.front() == '.') entry.remove_prefix(1);
    if (entry.empty()) continue;
    const std::string name = Lower(entry);
    if (wanted == name) return true;
    if (wanted.size() > name.size() &&
        wanted.compare(wanted.size() - name.size(), name.size(), name) == 0 &&
        wanted[wanted.size() - name.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

ProxyChoice EnvironmentProxyFor(const std::string& url, const EnvironmentReader& environment) {
  const UrlParts parts = SplitUrl(url);
  std::optional<std::string> proxy;
  if (parts.scheme == "https") {
    proxy = FirstSet(environment, {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"});
  } else if (parts.scheme == "http") {
    // Upper-case HTTP_PROXY is left out on purpose, as libcurl does: a CGI program gets it from
    // a request's "Proxy:" header.
    proxy = FirstSet(environment, {"http_proxy", "all_proxy", "ALL_PROXY"});
  }
  ProxyChoice choice;
  if (!proxy) return choice;
  choice.noProxy = FirstSet(environment, {"no_proxy", "NO_PROXY"}).value_or(std::string());
  if (NoProxyNames(choice.noProxy, parts.host)) return choice;
  choice.proxy = *proxy;
  return choice;
}

ProxyChoice ProxyFor(const std::string& url, const std::optional<std::string>& override) {
  if (override) return ProxyChoice{*override, std::string()};
  ProxyChoice choice = EnvironmentProxyFor(url, &ReadProcessEnvironment);
  if (choice.ViaProxy() || !choice.noProxy.empty()) return choice;
  // No proxy in the environment: the system's settings (Windows; none elsewhere), asked once
  // per server for the run, since a PAC script or detection can take a while and an order has
  // thousands of files on a few servers.
  const UrlParts parts = SplitUrl(url);
  const std::string server = parts.scheme + "://" + parts.host;
  static std::mutex mutex;
  static std::map<std::string, std::string> known;
  {
    std::lock_guard lock(mutex);
    if (auto found = known.find(server); found != known.end()) {
      choice.proxy = found->second;
      return choice;
    }
  }
  choice.proxy = platform::SystemSettingsProxyFor(url);
  std::lock_guard lock(mutex);
  known.emplace(server, choice.proxy);
  return choice;
}

void ApplyProxy(CURL* handle, const ProxyChoice& choice) {
  // An empty proxy text turns libcurl's own reading of the environment off: the choice already
  // holds what the environment says.
  curl_easy_setopt(handle, CURLOPT_PROXY, choice.proxy.c_str());
  curl_easy_setopt(handle, CURLOPT_NOPROXY,
                   choice.noProxy.empty() ? nullptr : choice.noProxy.c_str());
}

}  // namespace net
