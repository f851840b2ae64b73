// Which proxy a request goes through, read from an environment the test hands in.
#include "net/proxy.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Looks names up in `env` instead of the process environment, so proxy variables set on the
// machine running the tests cannot change a result. A name missing from the map reads as nullopt,
// which keeps an unset variable apart from one set to a blank value.
net::ProxyChoice Choose(const std::string& url, const std::map<std::string, std::string>& env) {
  return net::EnvironmentProxyFor(url, [&env](const char* name) -> std::optional<std::string> {
    const auto found = env.find(name);
    if (found == env.end()) return std::nullopt;
    return found->second;
  });
}

TEST(ProxyChoice, TheEnvironmentAsLinuxProgramsReadIt) {
  const std::string store = "https://store.example.com:8443/game";
  // Shown by SCOPED_TRACE when the row fails.
  struct Case {
    const char* what;
    std::string url;
    std::map<std::string, std::string> env;
    // The proxy expected, letter for letter; empty means a direct connection.
    std::string proxy;
  } cases[] = {
      {"nothing set", store, {}, ""},
      {"https_proxy", store, {{"https_proxy", "http://p:3128"}}, "http://p:3128"},
      {"HTTPS_PROXY", store, {{"HTTPS_PROXY", "http://P:1"}}, "http://P:1"},
      {"lower case first", store, {{"https_proxy", "a:1"}, {"HTTPS_PROXY", "b:1"}}, "a:1"},
      {"all_proxy when no https one",
       store,
       {{"all_proxy", "socks5h://s:1080"}},
       "socks5h://s:1080"},
      {"an empty https_proxy does not count",
       store,
       {{"https_proxy", " "}, {"ALL_PROXY", "c:1"}},
       "c:1"},
      {"http_proxy is not for https", store, {{"http_proxy", "h:1"}}, ""},
      {"http URLs read http_proxy", "http://cdn.example.com/f", {{"http_proxy", "h:1"}}, "h:1"},
      {"upper-case HTTP_PROXY is ignored (CGI)",
       "http://cdn.example.com/f",
       {{"HTTP_PROXY", "h:1"}},
       ""},
      {"credentials in the proxy pass as they are",
       store,
       {{"https_proxy", "http://user:pa%40ss@p:3128"}},
       "http://user:pa%40ss@p:3128"},
      {"no_proxy names the host",
       store,
       {{"https_proxy", "p:1"}, {"no_proxy", "localhost, store.example.com"}},
       ""},
      {"no_proxy names its domain",
       store,
       {{"https_proxy", "p:1"}, {"NO_PROXY", ".example.com"}},
       ""},
      {"a domain without its dot",
       store,
       {{"https_proxy", "p:1"}, {"no_proxy", "example.com"}},
       ""},
      {"a longer name is not the domain",
       store,
       {{"https_proxy", "p:1"}, {"no_proxy", "ample.com"}},
       "p:1"},
      {"no_proxy *", store, {{"https_proxy", "p:1"}, {"no_proxy", "*"}}, ""},
      {"a port in no_proxy is ignored",
       store,
       {{"https_proxy", "p:1"}, {"no_proxy", "store.example.com:9"}},
       ""},
      {"loopback",
       "https://127.0.0.1:4443/x",
       {{"https_proxy", "p:1"}, {"no_proxy", "127.0.0.1"}},
       ""},
      {"an IPv6 host", "https://[::1]:4443/x", {{"https_proxy", "p:1"}, {"no_proxy", "[::1]"}}, ""},
      {"user info in the URL is not the host",
       "https://store.example.com@evil.test/x",
       {{"https_proxy", "p:1"}, {"no_proxy", "store.example.com"}},
       "p:1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const net::ProxyChoice choice = Choose(c.url, c.env);
    EXPECT_EQ(choice.proxy, c.proxy);
    // ViaProxy() has to agree with the string: false exactly when the proxy is empty.
    EXPECT_EQ(choice.ViaProxy(), !c.proxy.empty());
  }
}

// The second argument stands in for whatever the environment says.
TEST(ProxyChoice, AnOverrideReplacesTheSystem) {
  EXPECT_EQ(net::ProxyFor("https://x.test/", std::string("http://127.0.0.1:9")).proxy,
            "http://127.0.0.1:9");
  // An empty string is still an override: it asks for a direct connection.
  EXPECT_FALSE(net::ProxyFor("https://x.test/", std::string()).ViaProxy());
}

}  // namespace
