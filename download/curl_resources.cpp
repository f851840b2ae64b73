#include "download/curl_resources.h"

#include <mutex>

namespace download {

void EnsureCurlGlobalInit() {
  // Never undone: other parts of the process (the store requests) share the initialisation and
  // handles may still be released during exit.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlEasy MakeCurlEasy() {
  EnsureCurlGlobalInit();
  return CurlEasy(curl_easy_init());
}

}  // namespace download
