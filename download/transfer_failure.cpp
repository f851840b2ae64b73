#include "download/transfer_failure.h"

namespace download {

bool IsTransient(TransferFailure failure) { return failure == TransferFailure::Network; }

TransferFailure FailureOfStatus(long status) {
  if (status >= 500 || status == 408 || status == 425 || status == 429) {
    return TransferFailure::Network;
  }
  return TransferFailure::Refused;
}

TransferFailure FailureOfCurl(CURLcode result) {
  switch (result) {
    case CURLE_OK:
      return TransferFailure::None;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_TOO_MANY_REDIRECTS:
      // Trying again reaches the same certificate, address or redirect loop.
      return TransferFailure::Refused;
    default:
      return TransferFailure::Network;
  }
}

TransferFailure FailureOfFileError(int error) {
  if (error == ENOSPC || error == EDQUOT || error == EFBIG) {
    return TransferFailure::DiskFull;
  }
  return TransferFailure::FolderUnwritable;
}

std::optional<std::u16string> DiskProblemText(TransferFailure failure,
                                              const std::u16string& folder) {
  switch (failure) {
    case TransferFailure::DiskFull:
      return u"磁盘空间不足：" + folder;
    case TransferFailure::FolderUnwritable:
      return u"无法写入下载文件夹：" + folder;
    default:
      return std::nullopt;
  }
}

}  // namespace download
