#pragma once
// The connections that the ranged transfers of this process hold to each host, so that together
// they stay within kConnectionsPerHost (download/range_plan.h) however many large files run.
//
// Threads: any; one mutex guards the counts.
#include <map>
#include <mutex>
#include <string>

namespace download {

class HostConnections {
 public:
  explicit HostConnections(int perHost) : perHost_(perHost) {}

  // The one the transfers of this process share.
  static HostConnections& Shared();

  // One connection to host, if the host has one to spare; false otherwise.
  bool TryTake(const std::string& host);
  // One connection whatever the count: a file always keeps one, as it would without ranges.
  void Take(const std::string& host);
  void Give(const std::string& host);
  int InUse(const std::string& host) const;
  // More are in use than the bound allows (files that each took their one connection while the
  // others held the rest): a file with other connections gives one back instead of reusing it.
  bool OverBound(const std::string& host) const { return InUse(host) > perHost_; }

 private:
  const int perHost_;
  mutable std::mutex mutex_;
  std::map<std::string, int> inUse_;
};

}  // namespace download
