// The user's proxy from the Internet Options, as WinHTTP reads them: what browsers and most
// programs on Windows use, where users (and company policies) set their proxy.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <cwctype>
#include <memory>
#include <string>
#include <string_view>

#include "platform/system_proxy.h"
#include "platform/text.h"

namespace platform {
namespace {

// The strings WinHTTP hands out are the caller's to release with GlobalFree.
struct GlobalFreeDeleter {
  void operator()(wchar_t* text) const noexcept {
    if (text != nullptr) GlobalFree(text);
  }
};
using GlobalText = std::unique_ptr<wchar_t, GlobalFreeDeleter>;

struct SessionClose {
  void operator()(void* session) const noexcept {
    if (session != nullptr) WinHttpCloseHandle(session);
  }
};
using Session = std::unique_ptr<void, SessionClose>;

std::wstring Lower(std::wstring_view text) {
  std::wstring out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
  return out;
}

std::wstring HostOf(std::wstring_view url) {
  const auto schemeEnd = url.find(L"://");
  if (schemeEnd == std::wstring_view::npos) return std::wstring();
  std::wstring_view rest = url.substr(schemeEnd + 3);
  rest = rest.substr(0, rest.find_first_of(L"/?#"));
  if (const auto at = rest.rfind(L'@'); at != std::wstring_view::npos) rest.remove_prefix(at + 1);
  if (!rest.empty() && rest.front() == L'[') return Lower(rest.substr(1, rest.find(L']') - 1));
  return Lower(rest.substr(0, rest.find(L':')));
}

// "*.example.com", "10.*", "<local>" (a name without a dot): the manual setting's exceptions.
bool WildcardMatch(std::wstring_view pattern, std::wstring_view text) {
  if (pattern.empty()) return text.empty();
  if (pattern.front() == L'*') {
    for (std::size_t skip = 0; skip <= text.size(); ++skip) {
      if (WildcardMatch(pattern.substr(1), text.substr(skip))) return true;
    }
    return false;
  }
  return !text.empty() && pattern.front() == text.front() &&
         WildcardMatch(pattern.substr(1), text.substr(1));
}

bool BypassNames(std::wstring_view bypass, const std::wstring& host) {
  while (!bypass.empty()) {
    const auto end = bypass.find_first_of(L"; \t\r\n");
    const std::wstring entry = Lower(bypass.substr(0, end));
    bypass = end == std::wstring_view::npos ? std::wstring_view() : bypass.substr(end + 1);
    if (entry.empty()) continue;
    if (entry == L"<local>") {
      if (host.find(L'.') == std::wstring::npos) return true;
      continue;
    }
    if (WildcardMatch(entry, host)) return true;
  }
  return false;
}

// "proxy:80", or per scheme "http=a:80;https=b:443;socks=c:1080": the one for https (the
// store and the files), else the one for every scheme, else http's (it tunnels https too).
std::wstring ProxyForHttps(std::wstring_view list) {
  std::wstring general;
  std::wstring http;
  while (!list.empty()) {
    const auto end = list.find_first_of(L"; ");
    std::wstring_view entry = list.substr(0, end);
    list = end == std::wstring_view::npos ? std::wstring_view() : list.substr(end + 1);
    if (entry.empty()) continue;
    const auto equals = entry.find(L'=');
    if (equals == std::wstring_view::npos) {
      if (general.empty()) general = entry;
      continue;
    }
    const std::wstring scheme = Lower(entry.substr(0, equals));
    if (scheme == L"https") return std::wstring(entry.substr(equals + 1));
    if (scheme == L"http") http = entry.substr(equals + 1);
  }
  return general.empty() ? http : general;
}

std::wstring FromScript(const std::wstring& url, bool autoDetect, const wchar_t* scriptUrl) {
  Session session(WinHttpOpen(L"Tarnwick", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                              WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return std::wstring();
  WINHTTP_AUTOPROXY_OPTIONS options{};
  if (scriptUrl != nullptr && *scriptUrl != L'\0') {
    options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
    options.lpszAutoConfigUrl = scriptUrl;
  } else if (autoDetect) {
    options.dwFlags = WINHTTP_AUTOPROXY_AUTO_DETECT;
    options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
  } else {
    return std::wstring();
  }
  options.fAutoLogonIfChallenged = TRUE;
  WINHTTP_PROXY_INFO info{};
  if (!WinHttpGetProxyForUrl(session.get(), url.c_str(), &options, &info)) return std::wstring();
  const GlobalText proxy(info.lpszProxy);
  const GlobalText bypass(info.lpszProxyBypass);
  if (info.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY || !proxy) return std::wstring();
  // A PAC answer may name several proxies ("a:80; b:80"): the first one.
  return ProxyForHttps(std::wstring_view(proxy.get()));
}

}  // namespace

std::string SystemSettingsProxyFor(const std::string& url) {
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&config)) return std::string();
  const GlobalText scriptUrl(config.lpszAutoConfigUrl);
  const GlobalText manual(config.lpszProxy);
  const GlobalText bypass(config.lpszProxyBypass);
  const WideString wideUrl16 = FromUtf8(url);
  const std::wstring wideUrl(wideUrl16.begin(), wideUrl16.end());
  std::wstring proxy;
  if (config.fAutoDetect || scriptUrl) {
    proxy = FromScript(wideUrl, config.fAutoDetect != FALSE, scriptUrl.get());
  }
  // The manual proxy serves when no script or detection gave one, as in the browsers.
  if (proxy.empty() && manual) {
    if (bypass && BypassNames(bypass.get(), HostOf(wideUrl))) return std::string();
    proxy = ProxyForHttps(manual.get());
  }
  if (proxy.empty()) return std::string();
  return ToNarrow(WideString(proxy.begin(), proxy.end()), CodePage::Utf8);
}

}  // namespace platform
