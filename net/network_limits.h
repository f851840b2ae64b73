#pragma once
// How long the client waits for the network, in one place. A person in front of a spinner
// gives up after well under a minute, and the loading page says the fetch failed after 60 s: so
// every try of a store request ends within half a minute, and all tries of the product fetch
// within the loading page's minute. Transfers of files keep their own, longer rules
// (download/), but connect within the same time.
#include <chrono>

namespace net {

using std::chrono::milliseconds;

struct NetworkLimits {
  // Reaching the server, a proxy's tunnel and the TLS handshake included. A reachable server
  // answers a SYN within a second even across continents; ten seconds cover a congested mobile
  // link, and a network that swallows packets (a captive portal, a dropping firewall, a proxy
  // that never answers) is recognised as such instead of being waited on for two minutes.
  milliseconds connect{10000};
  // No byte in either direction for this long ends a try: a store reply is a few kilobytes, so
  // a connection that stands still this long has gone away.
  milliseconds stall{10000};
  // The whole exchange of one try, connection included (0: none; the order status keeps its own
  // 60 s).
  milliseconds wholeTry{30000};
  // The waits before the second, third... try of a request: a Wi-Fi blip or a proxy that comes
  // back after a few seconds is met by a later try.
  milliseconds firstPause{1000};
  int pauseGrowth = 2;  // each wait is this many times the one before (1, 2, 4, 8 s)
  // All tries of the product fetch begin and end within this time after its start, so that
  // they are over before the loading page reports its failure (60 s): no request outlives it.
  milliseconds productBudget{55000};
};

// The limits the program uses. Tests make their own, shorter ones.
inline constexpr NetworkLimits kNetworkLimits{};

// The pause before try `attempt` (2 for the second try, and so on).
constexpr milliseconds PauseBeforeTry(const NetworkLimits& limits, int attempt) {
  milliseconds pause = limits.firstPause;
  for (int i = 2; i < attempt; ++i) pause *= limits.pauseGrowth;
  return pause;
}

}  // namespace net
