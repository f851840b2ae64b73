#pragma once
// Why a request reached no answer, in the terms a user can act on. The store's boxes and the
// download list's rows word the same causes.
#include <curl/curl.h>

namespace net {

enum class NetworkCause {
  None,                  // an answer arrived
  NameNotFound,          // the server's name does not resolve (no network, DNS)
  ProxyUnreachable,      // the proxy's name does not resolve or nothing listens there
  ProxyPassword,         // the proxy asks for a user name and password (407)
  UntrustedCertificate,  // the certificate is not trusted or names another host
  TimedOut,              // no connection or no answer within the limits
  Other,                 // the connection broke, was refused, or anything else
};

// result: what curl_easy_perform returned; proxyConnectCode: CURLINFO_HTTP_CONNECTCODE (the
// proxy's answer to CONNECT, 0 without one); viaProxy: the request went through a proxy.
NetworkCause ClassifyNetworkFailure(CURLcode result, long proxyConnectCode, bool viaProxy);

// The same, read off a handle after its transfer.
NetworkCause ClassifyNetworkFailure(CURL* handle, CURLcode result, bool viaProxy);

// The request cannot have reached the server: the transfer on handle failed before its TLS
// handshake with the server had ended (name, connect, proxy, handshake, or a time-out in one of
// them), and over https nothing of a request goes out before that. Only such a failure may be
// tried again for a request that is not safe to repeat (an order creation).
bool FailedBeforeSending(CURL* handle, CURLcode result);

}  // namespace net
