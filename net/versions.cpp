/*
 * Asks libcurl at run time, so the text names the library loaded, not the headers compiled
 * against.
 */
#include "net/versions.h"

#include <curl/curl.h>

namespace net {

std::string NetworkLibraryVersions() {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  if (info == nullptr) return "libcurl (unknown)";
  std::string text = "libcurl ";
  text += info->version != nullptr ? info->version : "(unknown)";
  text += ", ";
  // ssl_version is null when libcurl was built without TLS.
  text += info->ssl_version != nullptr ? info->ssl_version : "no TLS library";
  return text;
}

}  // namespace net
