#pragma once
// Owning handles for the C resources of a transfer: the libcurl easy handle, a header list, a
// share object and the stdio file the received bytes go to.
#include <curl/curl.h>

#include <array>
#include <cstdio>
#include <memory>
#include <mutex>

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
  // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): the unique_ptr is the FILE's one owner
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using FileStream = std::unique_ptr<std::FILE, FileCloser>;

// A libcurl share object holding a connection cache, TLS sessions and resolved names, with the
// locking libcurl asks for when handles on several threads may touch it: one mutex per kind of
// shared data. Not movable: libcurl keeps a pointer to it for the callbacks.
class CurlShare {
 public:
  CurlShare();
  ~CurlShare();
  CurlShare(const CurlShare&) = delete;
  CurlShare& operator=(const CurlShare&) = delete;

  // Null only when libcurl is out of memory.
  CURLSH* Get() const { return share_.get(); }

 private:
  struct Deleter {
    void operator()(CURLSH* share) const noexcept { curl_share_cleanup(share); }
  };
  static void Lock(CURL* handle, curl_lock_data data, curl_lock_access access, void* self);
  static void Unlock(CURL* handle, curl_lock_data data, void* self);

  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks_;
  std::unique_ptr<CURLSH, Deleter> share_;
};

// curl_global_init once per process before the first handle; safe from any thread.
void EnsureCurlGlobalInit();

// A new easy handle after the global initialisation; null only when libcurl is out of memory.
CurlEasy MakeCurlEasy();

}  // namespace download
