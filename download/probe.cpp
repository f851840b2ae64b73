#include "download/probe.h"

#include "download/connection_setup.h"
#include "download/curl_resources.h"
#include "download/response_head.h"

namespace download {
namespace {

// The probe reads headers only; a server that keeps it waiting longer than this will not
// deliver the file either, and the worker must not be held for ever.
constexpr long kProbeTimeoutSeconds = 120;

std::size_t CollectHeader(char* data, std::size_t size, std::size_t count, void* head) {
  static_cast<ResponseHead*>(head)->AddLine(std::string_view(data, size * count));
  return size * count;
}

int StopTick(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

}  // namespace

ProbeResult ProbeRemoteFile(const std::string& url, const std::string& storeCaFile,
                            const std::atomic<bool>& stop) {
  ProbeResult probe;
  probe.failure = TransferFailure::Network;
  CurlEasy easy = MakeCurlEasy();
  if (!easy) {
    return probe;
  }
  CURL* handle = easy.get();
  ResponseHead head;
  ConfigureConnection(handle, url, storeCaFile);
  curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "GET");
  curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, kProbeTimeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &CollectHeader);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &head);
  // Lets the teardown cut a probe short instead of waiting for the server.
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &StopTick);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &stop);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  const CURLcode result = curl_easy_perform(handle);
  if (result != CURLE_OK) {
    probe.failure = FailureOfCurl(result);
    return probe;
  }
  long status = 0;
  curl_off_t length = -1;
  if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK ||
      curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) {
    return probe;
  }
  // An error page has a length too, but not the file's: deciding on it would delete or cut
  // the files on disk.
  if (status < 200 || status > 206) {
    probe.failure = FailureOfStatus(status);
    return probe;
  }
  probe.ok = true;
  probe.failure = TransferFailure::None;
  probe.remote.size = length;  // -1 when no length is announced
  probe.remote.validator = head.Validator();
  return probe;
}

}  // namespace download
