#include "download/range_fetch.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "download/connection_setup.h"
#include "download/curl_resources.h"
#include "download/host_connections.h"
#include "download/range_record.h"
#include "download/response_head.h"
#include "net/proxy.h"

namespace download {
namespace {

using Clock = std::chrono::steady_clock;

// As the one-connection transfer: a connection below 1 KiB/s for 5 s is given up and retried.
constexpr long kLowSpeedLimit = 1024;
constexpr long kLowSpeedSeconds = 5;
// Sixteen connections of a file share the thread: a smaller buffer each than the one-connection
// transfer's keeps a file's buffers at a few MiB.
constexpr long kReceiveBufferBytes = 256 * 1024;
// How often the bytes on the disk are synced and recorded: what a crash or a power cut can cost
// (a second of the file's speed), against a sync that holds every connection of the file while
// it runs.
constexpr auto kCheckpointSpacing = std::chrono::seconds(1);
// Progress reports as often as the list repaints a row.
constexpr auto kReportSpacing = std::chrono::milliseconds(100);
// The longest the loop waits on its connections before it looks at pause and stop again.
constexpr auto kLongestPoll = std::chrono::milliseconds(100);
// What the connections wrote is handed to the disk this often, so that the checkpoint's sync
// waits for the last fraction of a second of data only, not for all of the last second's.
constexpr auto kWriteBackSpacing = std::chrono::milliseconds(250);
// Under a speed cap each connection should still get this much: slower connections gain nothing
// and risk the low-speed limit above.
constexpr std::int64_t kLeastSpeedPerConnection = 64 * 1024;

}  // namespace

struct RangeFetch::Connection {
  RangeFetch* fetch = nullptr;
  std::size_t piece = 0;
  CurlEasy handle;
  // The thread's TLS sessions, resolved names and live connections (download/connection_setup.h):
  // the first request of the file left its session there, so the range connections resume it
  // instead of making a full handshake each. Declared after the handle: it lets go of the share
  // before the handle goes.
  std::unique_ptr<SharedConnections> shared;
  CurlSlist headers;
  std::string range;
  ResponseHead head;
  // The answer's first body bytes were checked against the request.
  bool checked = false;
  // The connection wrote up to its piece's end and stopped there (the piece may have been
  // shortened by a steal while the server still sends).
  bool reachedEnd = false;
  // The user paused the file while this request ran: a connection the server dropped meanwhile
  // is asked again at once, without counting a try.
  bool pausedDuringTry = false;
  std::int64_t delivered = 0;
};

RangeFetch::RangeFetch(RangeFetchSetup setup, platform::PositionalFile& file, RangeFetchHooks hooks)
    : setup_(std::move(setup)), file_(file), hooks_(std::move(hooks)), host_(HostOf(setup_.url)) {}

RangeFetch::~RangeFetch() {
  DropAllConnections();
  while (slots_ > 0) GiveSlot();
}

std::int64_t RangeFetch::Written() const { return doneAtStart_ + written_; }

RangeOutcome RangeFetch::Run() {
  EnsureCurlGlobalInit();
  multi_.reset(curl_multi_init());
  if (!multi_) {
    failure_ = TransferFailure::Network;
    return RangeOutcome::Failed;
  }
  doneAtStart_ = setup_.size;
  for (const ByteSpan& span : MissingSpans(setup_.size, setup_.done)) {
    pieces_.push_back({span.begin, span.end, false});
    doneAtStart_ -= span.end - span.begin;
  }
  tries_.assign(pieces_.size(), 0);
  // The record comes before the first byte at a new offset: the partial file never has holes
  // without a record that says where its bytes are.
  if (!Checkpoint()) {
    failure_ = ClassifyFailure(CURLE_OK, 0, writeError_).reason;
    return RangeOutcome::Failed;
  }
  speed_.Restart(Clock::now());
  ReportProgress(true);

  while (!decided_) {
    if (!hooks_.keepGoing()) {
      Decide(RangeOutcome::Stopped);
      break;
    }
    if (hooks_.paused()) {
      HoldWhilePaused();
      continue;
    }
    FillConnections();
    if (AllDone() && connections_.empty()) {
      break;
    }
    if (connections_.empty() && retries_.empty()) {
      failure_ = TransferFailure::Network;  // not even one handle could be made
      Decide(RangeOutcome::Failed);
      break;
    }
    int running = 0;
    curl_multi_perform(multi_.get(), &running);
    ReadFinished();
    if (decided_) {
      break;
    }
    const auto now = Clock::now();
    if (now - lastWriteBack_ >= kWriteBackSpacing) {
      file_.StartWriteBack(0, 0);  // the whole file: only its dirty pages cost anything
      lastWriteBack_ = now;
    }
    if (now - lastCheckpoint_ >= kCheckpointSpacing && !CheckpointInBackground()) {
      Decide(RangeOutcome::Failed);
      break;
    }
    ReportProgress(false);
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kLongestPoll);
    for (const Retry& retry : retries_) {
      wait = std::min(
          wait, std::max(std::chrono::milliseconds(0),
                         std::chrono::duration_cast<std::chrono::milliseconds>(retry.at - now)));
    }
    curl_multi_poll(multi_.get(), nullptr, 0, static_cast<int>(wait.count()), nullptr);
  }
  DropAllConnections();
  if (!FinishPendingCheckpoint()) {
    Decide(RangeOutcome::Failed);
  }
  if (!decided_) {
    // No record of the whole: the caller syncs the file before its name, and should that fail,
    // the last record still names only bytes that were on the disk when it was written.
    ReportProgress(true);
    return RangeOutcome::Complete;
  }
  if (*decided_ == RangeOutcome::Stopped || *decided_ == RangeOutcome::Failed) {
    // What arrived stays for the next run; a failing disk is told by the failure already noted.
    const int error = writeError_;
    Checkpoint();
    writeError_ = error;
  }
  if (*decided_ == RangeOutcome::Failed && writeError_ != 0) {
    failure_ = ClassifyFailure(lastResult_, lastStatus_, writeError_).reason;
  }
  return *decided_;
}

int RangeFetch::WantedConnections() const {
  int wanted = std::max(1, setup_.connectionsPerFile);
  if (setup_.rateLimit != nullptr) {
    const std::int64_t cap = setup_.rateLimit->BytesPerSecond();
    if (cap > 0) {
      wanted =
          static_cast<int>(std::clamp<std::int64_t>(cap / kLeastSpeedPerConnection, 1, wanted));
    }
  }
  return wanted;
}

void RangeFetch::FillConnections() {
  // A slot for one more connection beside the open ones and `planned` about to open.
  const auto haveSlot = [this](std::size_t planned) {
    if (static_cast<int>(connections_.size() + planned) < slots_) return true;
    if (slots_ == 0) {
      HostConnections::Shared().Take(host_);  // a file always keeps one connection
    } else if (!HostConnections::Shared().TryTake(host_)) {
      return false;
    }
    ++slots_;
    return true;
  };
  const auto now = Clock::now();
  for (auto retry = retries_.begin(); retry != retries_.end();) {
    if (retry->at > now || !haveSlot(0)) {
      ++retry;
      continue;
    }
    const std::size_t piece = retry->piece;
    retry = retries_.erase(retry);
    StartConnection(piece, nullptr);
  }
  // Every new connection's piece is chosen before any of them asks: a request names its range
  // when it is made, and a piece split after that would cut its connection short at its new end.
  std::vector<std::size_t> assigned;
  while (static_cast<int>(connections_.size() + assigned.size()) < WantedConnections() &&
         haveSlot(assigned.size())) {
    const auto piece = AssignPiece(pieces_);
    if (!piece) break;
    assigned.push_back(*piece);
  }
  tries_.resize(pieces_.size(), 0);
  for (const std::size_t piece : assigned) {
    StartConnection(piece, nullptr);
  }
  // Connections nobody needs now go back to the host's other files; one stays while tries wait.
  const int keep = static_cast<int>(connections_.size()) + (retries_.empty() ? 0 : 1);
  while (slots_ > keep) GiveSlot();
}

void RangeFetch::GiveSlot() {
  HostConnections::Shared().Give(host_);
  --slots_;
}

bool RangeFetch::StartConnection(std::size_t piece, std::unique_ptr<Connection> connection) {
  if (!connection) {
    connection = std::make_unique<Connection>();
    connection->fetch = this;
    connection->handle = MakeCurlEasy();
    CURL* handle = connection->handle.get();
    if (handle == nullptr) {
      pieces_[piece].taken = false;  // another connection may take it
      return false;
    }
    ConfigureConnection(handle, setup_.url, setup_.caFile);
    connection->shared = std::make_unique<SharedConnections>(handle, setup_.caFile);
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &RangeFetch::OnWrite);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, connection.get());
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &RangeFetch::OnHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, connection.get());
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedLimit);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, 0L);
    curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    // Every range names the version the file started with: a server that has another now
    // answers with the whole new file, which ends the fetch instead of mixing two versions.
    connection->headers.reset(
        curl_slist_append(nullptr, ("If-Range: " + setup_.validator).c_str()));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, connection->headers.get());
  }
  Connection& c = *connection;
  c.piece = piece;
  c.head.Clear();
  c.checked = false;
  c.reachedEnd = false;
  c.pausedDuringTry = false;
  c.delivered = 0;
  const Piece& p = pieces_[piece];
  c.range = std::to_string(p.next) + "-" + std::to_string(p.end - 1);
  curl_easy_setopt(c.handle.get(), CURLOPT_RANGE, c.range.c_str());
  if (curl_multi_add_handle(multi_.get(), c.handle.get()) != CURLM_OK) {
    pieces_[piece].taken = false;
    return false;
  }
  connections_.push_back(std::move(connection));
  return true;
}

std::size_t RangeFetch::OnHeader(char* data, std::size_t size, std::size_t count,
                                 void* connection) {
  static_cast<Connection*>(connection)->head.AddLine(std::string_view(data, size * count));
  return size * count;
}

std::size_t RangeFetch::OnWrite(char* data, std::size_t size, std::size_t count, void* connection) {
  auto* c = static_cast<Connection*>(connection);
  return c->fetch->Write(*c, data, size * count);
}

std::size_t RangeFetch::Write(Connection& c, const char* data, std::size_t size) {
  if (decided_) {
    return 0;
  }
  if (!c.checked) {
    c.checked = true;
    if (!AcceptAnswer(c)) {
      return 0;
    }
  }
  Piece& piece = pieces_[c.piece];
  const auto take = static_cast<std::size_t>(
      std::min<std::int64_t>(static_cast<std::int64_t>(size), piece.Left()));
  if (take > 0) {
    if (!file_.WriteAt(piece.next, data, take)) {
      writeError_ = errno != 0 ? errno : EIO;
      return 0;
    }
    piece.next += static_cast<std::int64_t>(take);
    c.delivered += static_cast<std::int64_t>(take);
    written_ += static_cast<std::int64_t>(take);
  }
  if (piece.Left() == 0) {
    c.reachedEnd = true;
    if (take < size) {
      return 0;  // the rest belongs to a piece another connection took over: this one ends
    }
  }
  if (setup_.rateLimit != nullptr && take > 0) {
    // Ahead of the list's cap, the whole file waits: none of its connections is read meanwhile,
    // so every sender slows down. Pause and stop end the wait at once.
    setup_.rateLimit->Consume(static_cast<std::int64_t>(take),
                              [this] { return hooks_.keepGoing() && !hooks_.paused(); });
  }
  return size;
}

bool RangeFetch::AcceptAnswer(Connection& c) {
  const long status = c.head.Status();
  const std::string validator = c.head.Validator();
  if (status == 206) {
    const auto total = c.head.RangeTotal();
    if ((!validator.empty() && validator != setup_.validator) || (total && *total != setup_.size)) {
      newSize_ = total.value_or(-1);
      newValidator_ = validator;
      Decide(RangeOutcome::VersionChanged);
      return false;
    }
    if (c.head.RangeStart() != pieces_[c.piece].next) {
      // A part from elsewhere than asked: this server's ranges cannot be relied on.
      Decide(RangeOutcome::RangesIgnored);
      return false;
    }
    return true;
  }
  if (status == 200) {
    // If-Range sends the whole file when the version changed; a server that ignores ranges sends
    // it always, under the same validator.
    curl_off_t length = -1;
    curl_easy_getinfo(c.handle.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (validator != setup_.validator) {
      newSize_ = length;
      newValidator_ = validator;
      Decide(RangeOutcome::VersionChanged);
    } else {
      Decide(RangeOutcome::RangesIgnored);
    }
    return false;
  }
  // Any other success answers something else than a range: one connection it is.
  Decide(RangeOutcome::RangesIgnored);
  return false;
}

void RangeFetch::ReadFinished() {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_.get(), &left)) {
    if (message->msg != CURLMSG_DONE) {
      continue;
    }
    // Copied before the handle leaves the multi handle, which frees the message.
    CURL* const handle = message->easy_handle;
    const CURLcode result = message->data.result;
    const auto found = std::find_if(connections_.begin(), connections_.end(),
                                    [handle](const auto& c) { return c->handle.get() == handle; });
    if (found == connections_.end()) {
      continue;
    }
    std::unique_ptr<Connection> connection = std::move(*found);
    connections_.erase(found);
    curl_multi_remove_handle(multi_.get(), handle);
    Finish(std::move(connection), result);
  }
}

void RangeFetch::Finish(std::unique_ptr<Connection> connection, CURLcode result) {
  if (decided_) {
    return;
  }
  Connection& c = *connection;
  if (result == CURLE_OK && !c.checked) {
    c.checked = true;
    if (!AcceptAnswer(c)) {
      return;  // an empty answer that is not the range
    }
  }
  const std::size_t piece = c.piece;
  if (c.reachedEnd || (result == CURLE_OK && pieces_[piece].Left() == 0)) {
    pieces_[piece].taken = false;
    tries_[piece] = 0;
    if (static_cast<int>(connections_.size()) >= WantedConnections() ||
        (!connections_.empty() && HostConnections::Shared().OverBound(host_))) {
      return;
    }
    // The connection goes on with the next piece (over the same socket when the server ended
    // the answer cleanly), or with half of the largest one left.
    if (const auto next = AssignPiece(pieces_)) {
      tries_.resize(pieces_.size(), 0);
      StartConnection(*next, std::move(connection));
    }
    return;
  }
  ScheduleRetry(piece, c, result == CURLE_OK ? CURLE_PARTIAL_FILE : result);
}

void RangeFetch::ScheduleRetry(std::size_t piece, const Connection& c, CURLcode result) {
  long status = 0;
  curl_easy_getinfo(c.handle.get(), CURLINFO_RESPONSE_CODE, &status);
  lastResult_ = result;
  lastStatus_ = status;
  if (writeError_ != 0) {
    Decide(RangeOutcome::Failed);
    return;
  }
  if (status == 416) {
    // The range lies past the server's end of the file: it is shorter now, another version.
    newSize_ = c.head.RangeTotal().value_or(-1);
    Decide(RangeOutcome::VersionChanged);
    return;
  }
  const FailureClass failure = ClassifyFailure(result, status, 0);
  if (!failure.transient) {
    failure_ = failure.reason;
    networkCause_ =
        net::ClassifyNetworkFailure(c.handle.get(), result, net::ProxyFor(setup_.url).ViaProxy());
    Decide(RangeOutcome::Failed);
    return;
  }
  const auto now = Clock::now();
  if (c.pausedDuringTry) {
    retries_.push_back({piece, now});
    return;
  }
  // Counted per piece, as the one-connection transfer counts its tries: a connection that
  // brought bytes starts the count anew, and a server that only fails runs out of tries after
  // the same waits as before, however many connections it fails at once.
  int& tries = tries_[piece];
  if (c.delivered > 0) {
    tries = 0;
  }
  const int attempts = static_cast<int>(setup_.retryDelays.size());
  if (++tries > attempts) {
    failure_ = failure.reason;
    networkCause_ =
        net::ClassifyNetworkFailure(c.handle.get(), result, net::ProxyFor(setup_.url).ViaProxy());
    Decide(RangeOutcome::Failed);
    return;
  }
  if (hooks_.retryWaiting) {
    hooks_.retryWaiting(tries, attempts);
  }
  retries_.push_back({piece, now + setup_.retryDelays[static_cast<std::size_t>(tries - 1)]});
}

void RangeFetch::Decide(RangeOutcome outcome) {
  if (!decided_) {
    decided_ = outcome;
  }
}

void RangeFetch::HoldWhilePaused() {
  for (const auto& c : connections_) {
    curl_easy_pause(c->handle.get(), CURLPAUSE_RECV);
    c->pausedDuringTry = true;
  }
  // A pause may last until the program ends: what arrived is recorded first.
  if (!Checkpoint()) {
    Decide(RangeOutcome::Failed);
    return;
  }
  hooks_.waitWhilePaused();
  for (const auto& c : connections_) {
    // May deliver what libcurl held back, through the write callback, from inside the call.
    curl_easy_pause(c->handle.get(), CURLPAUSE_CONT);
  }
}

bool RangeFetch::CheckpointInBackground() {
  if (pendingCheckpoint_.valid()) {
    if (pendingCheckpoint_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      return true;  // the disk is slow: the next one starts when this one has ended
    }
    if (!FinishPendingCheckpoint()) {
      return false;
    }
  }
  // As in Checkpoint; the writes made while the helper syncs are recorded next time.
  RangeRecord record{setup_.validator, setup_.size, DoneSpans()};
  lastCheckpoint_ = Clock::now();
  try {
    pendingCheckpoint_ = std::async(std::launch::async, [this, record = std::move(record)] {
      if (!file_.SyncData() || !WriteRangeRecord(setup_.partialPath, record)) {
        return errno != 0 ? errno : EIO;
      }
      return 0;
    });
  } catch (const std::system_error&) {
    return Checkpoint();  // no thread to spare: this one waits for the disk itself
  }
  return true;
}

bool RangeFetch::FinishPendingCheckpoint() {
  if (!pendingCheckpoint_.valid()) {
    return true;
  }
  const int error = pendingCheckpoint_.get();
  if (error != 0 && writeError_ == 0) {
    writeError_ = error;
  }
  return error == 0;
}

bool RangeFetch::Checkpoint() {
  if (!FinishPendingCheckpoint()) {
    return false;
  }
  // The spans are read before the sync: every byte they cover was written before it.
  const std::vector<ByteSpan> done = DoneSpans();
  if (!file_.SyncData() ||
      !WriteRangeRecord(setup_.partialPath, {setup_.validator, setup_.size, done})) {
    writeError_ = errno != 0 ? errno : EIO;
    return false;
  }
  lastCheckpoint_ = Clock::now();
  return true;
}

std::vector<ByteSpan> RangeFetch::DoneSpans() const {
  std::vector<ByteSpan> left;
  for (const Piece& piece : pieces_) {
    if (piece.Left() > 0) left.push_back({piece.next, piece.end});
  }
  return MissingSpans(setup_.size, left);
}

bool RangeFetch::AllDone() const {
  return std::all_of(pieces_.begin(), pieces_.end(),
                     [](const Piece& piece) { return piece.Left() == 0; });
}

void RangeFetch::ReportProgress(bool now) {
  const auto at = Clock::now();
  if (!now && at - lastReport_ < kReportSpacing) {
    return;
  }
  lastReport_ = at;
  const double bytesPerSecond = speed_.Add(written_, at);
  if (hooks_.progress) {
    hooks_.progress(Written(), bytesPerSecond);
  }
}

void RangeFetch::DropAllConnections() {
  for (const auto& c : connections_) {
    curl_multi_remove_handle(multi_.get(), c->handle.get());
  }
  connections_.clear();
  retries_.clear();
}

}  // namespace download
