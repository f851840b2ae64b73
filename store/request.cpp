#include "store/request.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "net/proxy.h"
#include "store/user_agent.h"

namespace store {
namespace {

// Replies larger than this are not a store document or a QR image; the transfer is abandoned.
constexpr std::size_t kMaxReplyBytes = 32 * 1024 * 1024;
constexpr long kMaxRedirects = 50;

struct EasyCleanup {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;

Reply Cancelled() {
  Reply reply;
  reply.cancelled = true;
  return reply;
}

void EnsureCurlInitialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t CollectBody(char* data, size_t size, size_t count, void* userdata) {
  auto* body = static_cast<std::string*>(userdata);
  const size_t bytes = size * count;
  if (body->size() + bytes > kMaxReplyBytes) return 0;  // ends the transfer with a write error
  body->append(data, bytes);
  return bytes;
}

int CheckCancelled(void* userdata, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* cancel = static_cast<const CancelToken*>(userdata);
  return cancel != nullptr && cancel->IsCancelled() ? 1 : 0;
}

// Both the first request and every redirect must stay on https: the form carries the machine's
// identity, and TLS verification means nothing on a hop without it.
void RestrictToHttps(CURL* curl) {
#if LIBCURL_VERSION_NUM >= 0x075500
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
#else
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTPS));
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTPS));
#endif
}

Reply Perform(const RequestFrame& frame, const std::string& url, const std::string* formBody,
              std::chrono::milliseconds totalTimeout, const CancelToken* cancel) {
  if (cancel != nullptr && cancel->IsCancelled()) return Cancelled();
  EnsureCurlInitialised();
  EasyHandle curl(curl_easy_init());
  if (!curl) return {};
  std::string body;
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, frame.userAgent.c_str());
  const net::NetworkLimits& limits = frame.limits;
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
  const std::chrono::milliseconds whole = totalTimeout.count() > 0 ? totalTimeout : limits.wholeTry;
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(whole.count()));
  // A stall: less than one byte a second for the stall limit ends the try.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME,
                   std::max(1L, static_cast<long>(limits.stall.count() / 1000)));
  const net::ProxyChoice proxy = net::ProxyFor(url, frame.proxy);
  net::ApplyProxy(h, proxy);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!frame.caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, frame.caFile.c_str());
#ifdef _WIN32
  // Without a CA file of its own the store is checked against the system's roots: on Windows
  // those of the Windows certificate store (this libcurl has no built-in CA bundle).
  if (frame.caFile.empty()) {
    curl_easy_setopt(h, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
  }
#endif
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(h, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
  RestrictToHttps(h);
  if (formBody != nullptr) {
    // COPYPOSTFIELDS keeps the body valid across redirects; the content type is libcurl's
    // default for a form body, application/x-www-form-urlencoded.
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(formBody->size()));
    curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, formBody->c_str());
  } else {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, CollectBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, CheckCancelled);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<CancelToken*>(cancel));

  const CURLcode result = curl_easy_perform(h);
  if (result != CURLE_OK) {
    if (cancel != nullptr && cancel->IsCancelled()) return Cancelled();
    Reply failed;
    failed.cause = net::ClassifyNetworkFailure(h, result, proxy.ViaProxy());
    failed.notSent = net::FailedBeforeSending(h, result);
    return failed;
  }
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  Reply reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}

}  // namespace

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string EncodePairs(const FormPairs& pairs) {
  std::string out;
  for (const auto& [key, value] : pairs) {
    if (!out.empty()) out += '&';
    out += PercentEncode(key);
    out += '=';
    out += PercentEncode(value);
  }
  return out;
}

Reply SendStoreRequest(const RequestFrame& frame, const StoreRequest& request,
                       const CancelToken* cancel) {
  // The time stamp is taken immediately before sending, so every repetition carries a new one.
  const std::string url = frame.baseUrl + request.path + "?" +
                          EncodePairs({{"channel", frame.channel}, {"_time", MakeTimeStamp()}});
  if (request.method == Method::Post) {
    const std::string body = EncodePairs(request.form);
    return Perform(frame, url, &body, request.totalTimeout, cancel);
  }
  return Perform(frame, url, nullptr, request.totalTimeout, cancel);
}

Reply FetchAbsoluteUrl(const RequestFrame& frame, const std::string& url,
                       const CancelToken* cancel) {
  return Perform(frame, url, nullptr, std::chrono::milliseconds{0}, cancel);
}

}  // namespace store
