#include "download/probe.h"

#include "download/connection_setup.h"
#include "download/response_head.h"

namespace download {
namespace {

// The probe reads headers only; a server that keeps it waiting longer than this will not
// deliver the file either, and the worker must not be held for ever.
constexpr long kProbeTimeoutSeconds = 120;

// The probe asks for the first byte only, so that reading its answer to the end leaves the
// connection ready for the file's transfer. A server that ignores the range sends the whole file:
// the probe stops reading after the headers (and its connection is closed).
constexpr std::size_t kProbeBodyLimit = 64 * 1024;

struct ProbeState {
  ResponseHead head;
  std::size_t bodyBytes = 0;
  bool cutShort = false;
};

std::size_t CollectHeader(char* data, std::size_t size, std::size_t count, void* state) {
  static_cast<ProbeState*>(state)->head.AddLine(std::string_view(data, size * count));
  return size * count;
}

std::size_t SkimBody(char* /*data*/, std::size_t size, std::size_t count, void* state) {
  auto* probe = static_cast<ProbeState*>(state);
  probe->bodyBytes += size * count;
  const bool whole = probe->head.Status() == 200;
  if (whole || probe->bodyBytes > kProbeBodyLimit) {
    probe->cutShort = true;
    return 0;
  }
  return size * count;
}

int StopTick(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

}  // namespace

ProbeResult ProbeRemoteFile(CURL* handle, const std::string& url, const std::string& storeCaFile,
                            const std::atomic<bool>& stop) {
  ProbeResult probe;
  probe.failure = TransferFailure::Network;
  if (handle == nullptr) {
    return probe;
  }
  curl_easy_reset(handle);
  ProbeState state;
  ConfigureConnection(handle, url, storeCaFile);
  SharedConnections shared(handle, storeCaFile);
  curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(handle, CURLOPT_RANGE, "0-0");
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, kProbeTimeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &CollectHeader);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &state);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &SkimBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &state);
  // Lets the teardown cut a probe short instead of waiting for the server.
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &StopTick);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &stop);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  const CURLcode result = curl_easy_perform(handle);
  // The callbacks point at this frame; the transfer sets its own.
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, nullptr);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, nullptr);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, nullptr);
  if (result != CURLE_OK && !(result == CURLE_WRITE_ERROR && state.cutShort)) {
    probe.failure = ClassifyFailure(result, 0, 0).reason;
    return probe;
  }
  long status = 0;
  curl_off_t length = -1;
  if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK ||
      curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) {
    return probe;
  }
  const auto total = state.head.RangeTotal();
  const bool takesRanges = state.head.TakesRanges();
  if (status == 206) {
    length = total.value_or(-1);
  } else if (status == 416 && total == 0) {
    // The first byte of an empty file cannot be sent: the file is there and has no bytes.
    status = 200;
    length = 0;
  }
  // An error page has a length too, but not the file's: deciding on it would delete or cut
  // the files on disk.
  if (status < 200 || status > 206) {
    probe.failure = ClassifyFailure(CURLE_OK, status, 0).reason;
    return probe;
  }
  probe.ok = true;
  probe.failure = TransferFailure::None;
  probe.remote.size = length;  // -1 when no length is announced
  probe.remote.validator = state.head.Validator();
  probe.remote.takesRanges = takesRanges;
  return probe;
}

}  // namespace download
