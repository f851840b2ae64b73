#pragma once
// Fetches one large file as several byte ranges at once into its partial file, for servers and
// links that cap each connection. One libcurl multi handle drives all of the file's connections
// on the file's own transfer thread, so the file keeps one writer and one thread as before: each
// range's bytes are written at their offsets (platform::PositionalFile), a connection that
// finishes takes over half of the largest range left (download/range_plan.h), and a record beside
// the partial file (download/range_record.h) lists the spans already synced to the disk, from
// which a later run resumes.
//
// Every range is asked for with If-Range and checked against the version and length the file
// started with: an answer from another version ends the fetch as VersionChanged, and the caller
// starts the file anew. A server that answers a range with the whole file ends it as
// RangesIgnored, and the caller falls back to one connection.
//
// Threads: everything runs on the thread that calls Run, the hooks included, except the periodic
// sync of the partial file and the record written after it: a helper thread makes them while the
// connections go on (one at a time; Run waits for it before it returns, and the pause and the end
// make theirs on Run's thread).
#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "download/range_plan.h"
#include "download/rate_limit.h"
#include "download/recent_speed.h"
#include "download/transfer_failure.h"
#include "net/network_cause.h"
#include "platform/positional_file.h"

namespace download {

// What the fetch asks of its transfer, all on the fetch's thread.
struct RangeFetchHooks {
  // False once the list's teardown stopped the transfer.
  std::function<bool()> keepGoing;
  // The user holds the list paused; waitWhilePaused returns once continued or stopped.
  std::function<bool()> paused;
  std::function<void()> waitWhilePaused;
  // The file's bytes on disk (all ranges) and its speed over the last seconds.
  std::function<void(std::int64_t written, double bytesPerSecond)> progress;
  // A range waits before its try `attempt` of `attempts`.
  std::function<void(int attempt, int attempts)> retryWaiting;
};

struct RangeFetchSetup {
  std::string url;
  std::string caFile;
  // The version and length every range must come from.
  std::string validator;
  std::int64_t size = 0;
  // Spans already on the disk (from the record of an earlier run); the rest is fetched.
  std::vector<ByteSpan> done;
  // The partial file's path, for its record.
  std::string partialPath;
  // Pauses before the tries of a range that follow failed ones (see CDownloader::SetRetryDelays);
  // none: the first failure fails the file.
  std::vector<std::chrono::milliseconds> retryDelays;
  RateLimit* rateLimit = nullptr;
  int connectionsPerFile = kConnectionsPerFile;
};

enum class RangeOutcome {
  Complete,        // every byte is written (the caller syncs the file before it takes its name)
  VersionChanged,  // the server serves another version or length now: the file starts anew
  RangesIgnored,   // the server answered a range with the whole file: one connection it is
  Failed,          // Failure() and NetworkCause() tell why
  Stopped,         // the teardown ended it; the record keeps what is on the disk
};

class RangeFetch {
 public:
  // file is the open partial file (not owned), written at the ranges' offsets.
  RangeFetch(RangeFetchSetup setup, platform::PositionalFile& file, RangeFetchHooks hooks);
  ~RangeFetch();
  RangeFetch(const RangeFetch&) = delete;
  RangeFetch& operator=(const RangeFetch&) = delete;

  RangeOutcome Run();

  // After Failed: why, and for a failure on the network the last connection's result and status.
  TransferFailure Failure() const { return failure_; }
  net::NetworkCause NetworkCause() const { return networkCause_; }
  CURLcode LastResult() const { return lastResult_; }
  long LastStatus() const { return lastStatus_; }
  // The errno of a failed write or sync (0: none).
  int WriteError() const { return writeError_; }
  // The bytes of the file on the disk now (recorded or not).
  std::int64_t Written() const;
  // After VersionChanged: what the answer said of the new version (size -1 and an empty
  // validator when it did not say).
  std::int64_t NewSize() const { return newSize_; }
  const std::string& NewValidator() const { return newValidator_; }

 private:
  struct Connection;
  struct Retry {
    std::size_t piece;
    std::chrono::steady_clock::time_point at;
  };
  struct MultiCleanup {
    void operator()(CURLM* multi) const noexcept { curl_multi_cleanup(multi); }
  };

  static std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* connection);
  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* connection);
  // The first body bytes (or the end) of a connection's answer: whether it is its range.
  bool AcceptAnswer(Connection& connection);
  std::size_t Write(Connection& connection, const char* data, std::size_t size);

  void FillConnections();
  bool StartConnection(std::size_t piece, std::unique_ptr<Connection> reused);
  void ReadFinished();
  void Finish(std::unique_ptr<Connection> connection, CURLcode result);
  void ScheduleRetry(std::size_t piece, const Connection& connection, CURLcode result);
  void Decide(RangeOutcome outcome);
  void HoldWhilePaused();
  // Syncs the partial file and records what is on the disk; false with writeError_ set.
  bool Checkpoint();
  // The same on the helper thread, unless the last one still runs; false (writeError_ set) when
  // the last one failed.
  bool CheckpointInBackground();
  // Waits for the helper's checkpoint, if one runs; false (writeError_ set) when it failed.
  bool FinishPendingCheckpoint();
  void ReportProgress(bool now);
  void DropAllConnections();
  std::vector<ByteSpan> DoneSpans() const;
  bool AllDone() const;
  int WantedConnections() const;
  void GiveSlot();

  RangeFetchSetup setup_;
  platform::PositionalFile& file_;
  RangeFetchHooks hooks_;
  std::string host_;
  std::unique_ptr<CURLM, MultiCleanup> multi_;
  std::vector<Piece> pieces_;
  // Tries in a row that brought nothing, per piece.
  std::vector<int> tries_;
  std::vector<std::unique_ptr<Connection>> connections_;
  std::vector<Retry> retries_;
  // Connections taken from the host's bound (HostConnections) and not yet given back.
  int slots_ = 0;
  std::int64_t doneAtStart_ = 0;
  std::int64_t written_ = 0;
  std::optional<RangeOutcome> decided_;
  TransferFailure failure_ = TransferFailure::None;
  net::NetworkCause networkCause_ = net::NetworkCause::None;
  CURLcode lastResult_ = CURLE_OK;
  long lastStatus_ = 0;
  int writeError_ = 0;
  std::int64_t newSize_ = -1;
  std::string newValidator_;
  RecentSpeed speed_;
  std::chrono::steady_clock::time_point lastReport_{};
  std::chrono::steady_clock::time_point lastCheckpoint_{};
  std::chrono::steady_clock::time_point lastWriteBack_{};
  // The helper's checkpoint: the errno it failed with, 0 when it succeeded. Declared last, so
  // that it is waited for before anything it uses goes.
  std::future<int> pendingCheckpoint_;
};

}  // namespace download
