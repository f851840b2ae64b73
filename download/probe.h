#pragma once
// The size probe: one request for the file's headers before its transfer. It finds the length
// and the validator of the version the server serves now, and tells a reply about the file
// apart from an error page (whose length is not the file's).
#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "download/resume_plan.h"
#include "download/transfer_failure.h"

namespace download {

struct ProbeResult {
  bool ok = false;  // the server answered 200..206 for the file
  RemoteFile remote;
  TransferFailure failure = TransferFailure::None;  // why not, when !ok
};

// Runs on the calling thread with the transfer's own handle, which it resets first: a handle
// that is reused keeps its connection machinery, so the probe and the transfer after it cost
// one handle per file. Returns early (not ok) once `stop` is set.
ProbeResult ProbeRemoteFile(CURL* handle, const std::string& url, const std::string& storeCaFile,
                            const std::atomic<bool>& stop);

}  // namespace download
