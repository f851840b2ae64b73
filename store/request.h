#pragma once
// The frame every store request follows: base URL + path + "?channel=...&_time=...", an optional
// form body, only the User-Agent header, TLS always verified, redirects followed only to https.
// Requests are synchronous and use a new libcurl handle each time; nothing is shared between them.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/network_cause.h"
#include "net/network_limits.h"
#include "store/cancel_token.h"

namespace store {

struct Reply {
  long status = 0;   // 0 when no HTTP reply arrived (transport failure or cancellation)
  std::string body;  // empty on transport failure
  // Why no reply arrived (None when one did, or when the request was cancelled).
  net::NetworkCause cause = net::NetworkCause::None;
  // The request failed before its TLS handshake with the store ended: the store cannot have
  // seen it, so even a request that must not run twice may be sent again.
  bool notSent = false;
  bool cancelled = false;
};

// What every request of one client shares (read-only once built).
struct RequestFrame {
  std::string baseUrl;    // "https://host[:port]"
  std::string caFile;     // empty: the system's trust store
  std::string userAgent;  // the User-Agent text in its narrow (ANSI code page) form
  std::string channel;    // the sales channel code
  net::NetworkLimits limits = net::kNetworkLimits;
  // The proxy every request goes through when set ("" for none); unset: as the system sets it.
  std::optional<std::string> proxy{};
};

enum class Method { Get, Post };

using FormPairs = std::vector<std::pair<std::string, std::string>>;

struct StoreRequest {
  Method method = Method::Get;
  std::string path;  // appended to the base URL as is, e.g. "/game"
  FormPairs form;    // POST body, sent in this order
  // The limit of the whole exchange; 0: the frame's limit of a try.
  std::chrono::milliseconds totalTimeout{0};
};

// Sends one store request with a fresh `_time`. A transport failure or a cancellation gives
// status 0 and an empty body.
Reply SendStoreRequest(const RequestFrame& frame, const StoreRequest& request,
                       const CancelToken* cancel = nullptr);

// GET of an absolute URL without the frame's query (the QR image): same header, TLS, redirect
// and time rules.
Reply FetchAbsoluteUrl(const RequestFrame& frame, const std::string& url,
                       const CancelToken* cancel = nullptr);

// Every byte except ASCII letters, digits and "-._~" becomes %XX (upper-case); space is %20.
std::string PercentEncode(std::string_view text);
// "k1=v1&k2=v2" with keys and values percent-encoded, in the given order.
std::string EncodePairs(const FormPairs& pairs);

}  // namespace store
