// The causes a user is told, from what libcurl reports, and the waits between tries.
#include "net/network_cause.h"

#include <gtest/gtest.h>

#include "net/network_limits.h"

namespace {

using net::NetworkCause;

// Each row pairs a libcurl result with the proxy's answer to CONNECT and whether a proxy was used,
// since the result alone does not settle the cause. CURLE_COULDNT_CONNECT gives three: Other when
// direct, ProxyUnreachable through a proxy, ProxyPassword once the proxy has answered 407.
TEST(NetworkCause, FromLibcurlsAnswer) {
  struct Case {
    CURLcode result;
    // Status of the proxy's reply to CONNECT; 0 stands for no reply.
    long connectCode;
    bool viaProxy;
    NetworkCause cause;
  } cases[] = {
      {CURLE_OK, 0, false, NetworkCause::None},
      {CURLE_COULDNT_RESOLVE_HOST, 0, false, NetworkCause::NameNotFound},
      // Through a proxy the proxy resolves: its failure to is not the user's DNS.
      {CURLE_COULDNT_RESOLVE_HOST, 0, true, NetworkCause::Other},
      {CURLE_COULDNT_RESOLVE_PROXY, 0, true, NetworkCause::ProxyUnreachable},
      {CURLE_COULDNT_CONNECT, 0, true, NetworkCause::ProxyUnreachable},
      {CURLE_COULDNT_CONNECT, 0, false, NetworkCause::Other},
      {CURLE_COULDNT_CONNECT, 407, true, NetworkCause::ProxyPassword},
      {CURLE_RECV_ERROR, 407, true, NetworkCause::ProxyPassword},
      {CURLE_PEER_FAILED_VERIFICATION, 0, false, NetworkCause::UntrustedCertificate},
      {CURLE_PEER_FAILED_VERIFICATION, 0, true, NetworkCause::UntrustedCertificate},
      {CURLE_OPERATION_TIMEDOUT, 0, true, NetworkCause::TimedOut},
      {CURLE_RECV_ERROR, 0, false, NetworkCause::Other},
  };
  for (const Case& c : cases) {
    // Every row fails at the same line, so the trace tells which one it was.
    SCOPED_TRACE(testing::Message() << "result " << c.result << ", CONNECT " << c.connectCode
                                    << (c.viaProxy ? ", proxy" : ""));
    EXPECT_EQ(net::ClassifyNetworkFailure(c.result, c.connectCode, c.viaProxy), c.cause);
  }
}

TEST(NetworkLimits, TriesWaitLongerEachTimeAndFitTheLoadingPagesMinute) {
  const net::NetworkLimits& limits = net::kNetworkLimits;
  using std::chrono::milliseconds;
  // These waits fit one second doubled for each further try: try 5 waits 1000 * 2 * 2 * 2 = 8000
  // ms.
  EXPECT_EQ(net::PauseBeforeTry(limits, 2), milliseconds(1000));
  EXPECT_EQ(net::PauseBeforeTry(limits, 3), milliseconds(2000));
  EXPECT_EQ(net::PauseBeforeTry(limits, 5), milliseconds(8000));
  EXPECT_LE(limits.wholeTry, milliseconds(30000));
  EXPECT_LE(limits.connect, limits.wholeTry);
  // Strictly less: a budget of exactly 60000 ms fails too.
  EXPECT_LT(limits.productBudget, milliseconds(60000)) << "tries would outlive the loading page";
}

}  // namespace
