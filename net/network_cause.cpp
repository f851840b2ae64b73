#include "net/network_cause.h"

namespace net {

NetworkCause ClassifyNetworkFailure(CURLcode result, long proxyConnectCode, bool viaProxy) {
  if (result == CURLE_OK) return NetworkCause::None;
  // A proxy that answered CONNECT with 407 fails the request in several ways depending on the
  // libcurl version (a connect error, a proxy error, a receive error): its answer decides.
  if (proxyConnectCode == 407) return NetworkCause::ProxyPassword;
  switch (result) {
    case CURLE_COULDNT_RESOLVE_HOST:
      // Through a proxy the proxy resolves the name; a failure there is the proxy's answer.
      return viaProxy ? NetworkCause::Other : NetworkCause::NameNotFound;
    case CURLE_COULDNT_RESOLVE_PROXY:
      return NetworkCause::ProxyUnreachable;
    case CURLE_COULDNT_CONNECT:
      return viaProxy ? NetworkCause::ProxyUnreachable : NetworkCause::Other;
#if LIBCURL_VERSION_NUM >= 0x074900
    case CURLE_PROXY:
      return NetworkCause::ProxyUnreachable;
#endif
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      return NetworkCause::UntrustedCertificate;
    case CURLE_OPERATION_TIMEDOUT:
      return NetworkCause::TimedOut;
    default:
      return NetworkCause::Other;
  }
}

NetworkCause ClassifyNetworkFailure(CURL* handle, CURLcode result, bool viaProxy) {
  long connectCode = 0;
  if (handle != nullptr) curl_easy_getinfo(handle, CURLINFO_HTTP_CONNECTCODE, &connectCode);
  return ClassifyNetworkFailure(result, connectCode, viaProxy);
}

bool FailedBeforeSending(CURL* handle, CURLcode result) {
  if (result == CURLE_OK || handle == nullptr) return false;
  curl_off_t handshakeDone = 0;
  if (curl_easy_getinfo(handle, CURLINFO_APPCONNECT_TIME_T, &handshakeDone) != CURLE_OK) {
    return false;
  }
  return handshakeDone == 0;
}

}  // namespace net
