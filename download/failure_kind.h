#pragma once
// Which failures of a transfer are worth another try from the partial file: the network or the
// server stumbled (the same request may well succeed a little later), as opposed to an answer
// that will not change (the file is gone, the address is refused, the disk is full).
#include <curl/curl.h>

namespace download {

enum class FailureKind { Transient, Permanent };

// result is what curl_easy_perform returned; httpStatus the response code of that transfer
// (0 when no response arrived).
FailureKind ClassifyTransferFailure(CURLcode result, long httpStatus);

}  // namespace download
