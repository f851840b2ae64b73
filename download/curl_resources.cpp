#include "download/curl_resources.h"

#include <mutex>

namespace download {

void EnsureCurlGlobalInit() {
  // Never undone: other parts of the process (the store requests) share the initialisation and
  // handles may still be released during exit.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlShare::CurlShare() {
  EnsureCurlGlobalInit();
  share_.reset(curl_share_init());
  if (!share_) {
    return;
  }
  CURLSH* share = share_.get();
  curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &CurlShare::Lock);
  curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &CurlShare::Unlock);
  curl_share_setopt(share, CURLSHOPT_USERDATA, this);
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
}

// The connections still cached are closed by the cleanup, which must run before the mutexes go.
CurlShare::~CurlShare() { share_.reset(); }

void CurlShare::Lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
  static_cast<CurlShare*>(self)->locks_[static_cast<std::size_t>(data)].lock();
}

void CurlShare::Unlock(CURL*, curl_lock_data data, void* self) {
  static_cast<CurlShare*>(self)->locks_[static_cast<std::size_t>(data)].unlock();
}

CurlEasy MakeCurlEasy() {
  EnsureCurlGlobalInit();
  return CurlEasy(curl_easy_init());
}

}  // namespace download
