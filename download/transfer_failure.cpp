#include "download/transfer_failure.h"

#include <cerrno>

namespace download {
namespace {

FailureClass Transient() { return {TransferFailure::Network, true}; }

FailureClass OfLocalError(int osError) {
  switch (osError) {
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return {TransferFailure::DiskFull, false};
    case EWOULDBLOCK:  // the partial file's hold (platform::FileLock) is another's
      return {TransferFailure::InUse, false};
    case ENAMETOOLONG:
      return {TransferFailure::NameTooLong, false};
    default:
      return {TransferFailure::FolderUnwritable, false};
  }
}

FailureClass OfStatus(long status) {
  if (status >= 200 && status <= 206) {
    return {};
  }
  // Request time-out, too early (an answer to replayed early TLS data, which a client is asked to
  // repeat), too many requests and every server-side error pass by themselves.
  if (status == 408 || status == 425 || status == 429 || (status >= 500 && status <= 599)) {
    return Transient();
  }
  return {TransferFailure::Refused, false};
}

}  // namespace

FailureClass ClassifyFailure(CURLcode result, long httpStatus, int osError) {
  if (osError != 0) {
    return OfLocalError(osError);
  }
  switch (result) {
    case CURLE_OK:
      return OfStatus(httpStatus);
    case CURLE_HTTP_RETURNED_ERROR:
      if (const FailureClass status = OfStatus(httpStatus);
          status.reason != TransferFailure::None) {
        return status;
      }
      return {TransferFailure::Refused, false};
    // A name that resolved for the size probe moments before and fails now is the network
    // (a dropped line, a resumed laptop), not a wrong address.
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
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
      return Transient();
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_TOO_MANY_REDIRECTS:
      // Trying again reaches the same certificate, address or redirect loop.
      return {TransferFailure::Refused, false};
    default:
      // A garbled answer, a refused write without a local error (the engine's own abort), an
      // abort by the teardown: another try would meet the same answer.
      return {TransferFailure::Network, false};
  }
}

bool NewRunMayHelp(TransferFailure reason) {
  switch (reason) {
    case TransferFailure::Refused:
    case TransferFailure::NameTooLong:
    case TransferFailure::DigestMismatch:
      return false;
    default:
      return true;
  }
}

bool NeedsTheUser(TransferFailure reason) {
  return reason == TransferFailure::DiskFull || reason == TransferFailure::FolderUnwritable;
}

}  // namespace download
