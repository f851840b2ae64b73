#include "download/failure_kind.h"

namespace download {
namespace {

bool IsTransientStatus(long status) {
  // Request time-out, too many requests and every server-side error may clear up by themselves.
  return status == 408 || status == 429 || (status >= 500 && status <= 599);
}

}  // namespace

FailureKind ClassifyTransferFailure(CURLcode result, long httpStatus) {
  switch (result) {
    case CURLE_OK:
      // A complete answer with a failing status (no error mode): the status decides.
      return IsTransientStatus(httpStatus) ? FailureKind::Transient : FailureKind::Permanent;
    case CURLE_HTTP_RETURNED_ERROR:
      return IsTransientStatus(httpStatus) ? FailureKind::Transient : FailureKind::Permanent;
    case CURLE_COULDNT_CONNECT:     // refused or unreachable right now
    case CURLE_OPERATION_TIMEDOUT:  // time-outs and the low-speed limit
    case CURLE_PARTIAL_FILE:        // the body was cut short
    case CURLE_RECV_ERROR:          // connection reset while receiving
    case CURLE_SEND_ERROR:          // connection reset while sending the request
    case CURLE_GOT_NOTHING:         // closed before any answer
    case CURLE_HTTP2:               // a broken HTTP/2 connection
    case CURLE_HTTP2_STREAM:        // a reset HTTP/2 stream
    case CURLE_SSL_CONNECT_ERROR:   // a handshake cut off (certificate faults have codes of their
                                    // own)
      return FailureKind::Transient;
    default:
      // Name resolution, refused protocols or addresses, certificate faults, write errors (a full
      // disk among them) and aborts: another try would meet the same answer.
      return FailureKind::Permanent;
  }
}

}  // namespace download
