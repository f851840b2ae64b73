// The one classification of a failed transfer: what libcurl, the server and the file system
// answered, into the reason the list shows and whether the retries try again.
#include "download/transfer_failure.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace download {
namespace {

TEST(TransferFailureTest, CodesStatusesAndErrorsGiveReasonAndWhetherToTryAgain) {
  constexpr TransferFailure kNetwork = TransferFailure::Network;
  constexpr TransferFailure kRefused = TransferFailure::Refused;
  struct Case {
    CURLcode result;
    long status;
    int osError;
    FailureClass expected;
  };
  const Case cases[] = {
      // The network or the server stumbled: the same request may pass a little later.
      {CURLE_COULDNT_CONNECT, 0, 0, {kNetwork, true}},
      {CURLE_COULDNT_RESOLVE_HOST, 0, 0, {kNetwork, true}},
      {CURLE_COULDNT_RESOLVE_PROXY, 0, 0, {kNetwork, true}},
      {CURLE_RECV_ERROR, 206, 0, {kNetwork, true}},
      {CURLE_SEND_ERROR, 0, 0, {kNetwork, true}},
      {CURLE_GOT_NOTHING, 0, 0, {kNetwork, true}},
      {CURLE_OPERATION_TIMEDOUT, 206, 0, {kNetwork, true}},
      {CURLE_PARTIAL_FILE, 200, 0, {kNetwork, true}},
      {CURLE_SSL_CONNECT_ERROR, 0, 0, {kNetwork, true}},
      {CURLE_HTTP2_STREAM, 200, 0, {kNetwork, true}},
      {CURLE_HTTP_RETURNED_ERROR, 408, 0, {kNetwork, true}},
      {CURLE_HTTP_RETURNED_ERROR, 425, 0, {kNetwork, true}},
      {CURLE_HTTP_RETURNED_ERROR, 429, 0, {kNetwork, true}},
      {CURLE_HTTP_RETURNED_ERROR, 500, 0, {kNetwork, true}},
      {CURLE_HTTP_RETURNED_ERROR, 503, 0, {kNetwork, true}},
      {CURLE_OK, 503, 0, {kNetwork, true}},
      // The answer will not change.
      {CURLE_HTTP_RETURNED_ERROR, 404, 0, {kRefused, false}},
      {CURLE_HTTP_RETURNED_ERROR, 403, 0, {kRefused, false}},
      {CURLE_HTTP_RETURNED_ERROR, 416, 0, {kRefused, false}},
      {CURLE_OK, 207, 0, {kRefused, false}},
      {CURLE_OK, 304, 0, {kRefused, false}},
      {CURLE_UNSUPPORTED_PROTOCOL, 0, 0, {kRefused, false}},
      {CURLE_URL_MALFORMAT, 0, 0, {kRefused, false}},
      {CURLE_PEER_FAILED_VERIFICATION, 0, 0, {kRefused, false}},
      {CURLE_TOO_MANY_REDIRECTS, 302, 0, {kRefused, false}},
      {CURLE_WRITE_ERROR, 206, 0, {kNetwork, false}},
      {CURLE_ABORTED_BY_CALLBACK, 206, 0, {kNetwork, false}},
      {CURLE_BAD_CONTENT_ENCODING, 200, 0, {kNetwork, false}},
      // The local file: only the user can fix it, whatever the network did meanwhile.
      {CURLE_WRITE_ERROR, 206, ENOSPC, {TransferFailure::DiskFull, false}},
#ifdef EDQUOT  // Windows has no quota errno
      {CURLE_WRITE_ERROR, 206, EDQUOT, {TransferFailure::DiskFull, false}},
#endif
      {CURLE_OK, 200, EFBIG, {TransferFailure::DiskFull, false}},
      {CURLE_OK, 200, EACCES, {TransferFailure::FolderUnwritable, false}},
      {CURLE_RECV_ERROR, 206, EROFS, {TransferFailure::FolderUnwritable, false}},
      // No failure.
      {CURLE_OK, 200, 0, {TransferFailure::None, false}},
      {CURLE_OK, 206, 0, {TransferFailure::None, false}},
  };
  for (const Case& c : cases) {
    const FailureClass got = ClassifyFailure(c.result, c.status, c.osError);
    EXPECT_EQ(got.reason, c.expected.reason)
        << curl_easy_strerror(c.result) << " / " << c.status << " / errno " << c.osError;
    EXPECT_EQ(got.transient, c.expected.transient)
        << curl_easy_strerror(c.result) << " / " << c.status << " / errno " << c.osError;
  }
  EXPECT_TRUE(NeedsTheUser(TransferFailure::DiskFull));
  EXPECT_TRUE(NeedsTheUser(TransferFailure::FolderUnwritable));
  EXPECT_FALSE(NeedsTheUser(TransferFailure::Network));
}

}  // namespace
}  // namespace download
