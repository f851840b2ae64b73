#pragma once
// Owning handles for the C resources of a transfer: the libcurl easy handle, a header list and
// the stdio file the received bytes go to.
#include <curl/curl.h>

#include <cstdio>
#include <memory>

namespace download {

struct CurlEasyDeleter {
  void operator()(CURL* handle) const noexcept { curl_easy_cleanup(handle); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlSlistDeleter {
  void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistDeleter>;

struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using FileStream = std::unique_ptr<std::FILE, FileCloser>;

// curl_global_init once per process before the first handle; safe from any thread.
void EnsureCurlGlobalInit();

// A new easy handle after the global initialisation; null only when libcurl is out of memory.
CurlEasy MakeCurlEasy();

}  // namespace download
