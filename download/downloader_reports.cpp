// The libcurl callbacks of a transfer and the reports they lead to. All of them run on the
// thread that drives the transfer, except the state reports of Pause (UI thread).
#include <cerrno>
#include <cstdio>

#include "download/downloader.h"
#include "download/local_files.h"
#include "download/progress_text.h"
#include "download/transfer_state.h"
#include "platform/files.h"

std::size_t CDownloader::OnWrite(char* data, std::size_t size, std::size_t count, void* object) {
  auto* self = static_cast<CDownloader*>(object);
  if (self->probeFree_.awaiting && !self->AcceptFirstAnswer()) {
    return 0;
  }
  if (!self->running_ || !self->file_) {
    return 0;  // libcurl ends the transfer with a write error
  }
  if (self->paused_) {
    // Paused (while the answer was on its way, or while this thread waited for the speed cap):
    // libcurl keeps these bytes and hands them over again when the transfer continues. The
    // progress callback would pause it too, but only after libcurl has read on for a while.
    self->response_.handlePaused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  // All headers of the answer are in when its first body bytes arrive.
  if (!self->response_.checked) {
    self->response_.checked = true;
    if (!self->AcceptResponse()) {
      return 0;
    }
  }
  const std::size_t written = std::fwrite(data, size, count, self->file_.get());
  if (written != count) {
    self->response_.writeError = errno != 0 ? errno : EIO;
  }
  self->digest_.Update(data, written * size);
  self->response_.bodyBytes += static_cast<std::int64_t>(written * size);
  self->StartWriteBackWhenDue();
  if (self->rateLimit_ != nullptr) {
    // Ahead of the list's cap: this thread holds off reading its connection for a while. A pause
    // or a stop ends the wait at once; the bytes are written either way.
    const bool held = self->rateLimit_->Consume(static_cast<std::int64_t>(written * size), [self] {
      return self->running_.load() && !self->paused_.load() && !self->Stopped();
    });
    if (held) {
      self->ReportWhileCapped();
    }
  }
  return written;
}

std::size_t CDownloader::OnHeader(char* data, std::size_t size, std::size_t count, void* object) {
  auto* self = static_cast<CDownloader*>(object);
  const std::size_t length = size * count;
  self->response_.head.AddLine(std::string_view(data, length));
  if (length != 0 && self->callback_ != nullptr && self->reports_.Enter()) {
    self->callback_->OnHeaderLine(self->index_, std::string(data, length));
    self->reports_.Leave();
  }
  return length;
}

int CDownloader::OnProgressTick(void* object, curl_off_t announced, curl_off_t receivedNow,
                                curl_off_t /*uploadTotal*/, curl_off_t /*uploadNow*/) {
  auto* self = static_cast<CDownloader*>(object);
  if (self->probeFree_.awaiting) {
    return self->Stopped() ? 1 : 0;  // not yet started: only the teardown ends it
  }
  if (!self->running_) {
    return 1;  // stopped by the teardown: libcurl aborts the transfer
  }
  self->ApplyPauseRequest();
  // A resumed file reports its bytes on disk before the first new ones arrive.
  if (self->paused_ || (receivedNow < 1 && self->resumeOffset_.load() <= 0)) {
    return 0;
  }
  // An answer without a length still shows what has arrived (announced 0: bytes and speed).
  self->ReportProgress(announced, receivedNow);
  return 0;
}

void CDownloader::ReportWhileCapped() {
  // libcurl reads on without calling its progress callback while the connection has data, which
  // under a low cap lasts a minute: the row would stand still. So the write reports instead,
  // as often as the rows are repainted.
  const auto now = download::RecentSpeed::Clock::now();
  if (paused_ || !running_ || now - response_.lastReport < kCappedReportSpacing) {
    return;
  }
  curl_off_t length = -1;
  curl_easy_getinfo(handle_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  ReportProgress(length > 0 ? length : 0, response_.bodyBytes);
}

void CDownloader::StartWriteBackWhenDue() {
  // Durable files wait for the disk before they take their names. Handing every few MiB to the
  // disk while the body still arrives keeps that wait to the tail, instead of the whole file
  // being written out at the end (and the disk idle while the network works).
  const std::int64_t pending = response_.bodyBytes - response_.writtenBack;
  if (pending < kWriteBackChunk) return;
  platform::StartWriteBack(file_.get(), resumeOffset_.load() + response_.writtenBack, pending);
  response_.writtenBack = response_.bodyBytes;
}

void CDownloader::ApplyPauseRequest() {
  const bool wanted = paused_;
  if (wanted == response_.handlePaused) {
    return;
  }
  // Noted first: continuing may deliver buffered data (and callbacks) from inside the call.
  response_.handlePaused = wanted;
  if (wanted) {
    // A server may drop a connection held for long; the failure that follows is the pause's.
    pausedDuringTry_ = true;
  }
  curl_easy_pause(handle_, wanted ? CURLPAUSE_RECV : CURLPAUSE_CONT);
}

void CDownloader::ReportProgress(std::int64_t announced, std::int64_t receivedNow) {
  const std::int64_t offset = resumeOffset_;
  // The whole file's figures: the bytes before the resume offset are on disk as much as the
  // new ones, and a bar that restarted at 0 on every resume would tell the user otherwise.
  const std::int64_t remote = remoteSize_;
  const std::int64_t total = announced > 0 ? offset + announced : (remote > 0 ? remote : 0);
  response_.received = offset + receivedNow;
  response_.total = total;
  response_.lastReport = download::RecentSpeed::Clock::now();
  const double bytesPerSecond = response_.speed.Add(receivedNow, response_.lastReport);
  if (callback_ != nullptr && reports_.Enter()) {
    // The callback carries the figures as the list computes with them: as doubles. The bar
    // shows what was written, not what libcurl holds for a write still to come.
    const auto totalBytes = static_cast<double>(total);
    const auto writtenBytes = static_cast<double>(offset + response_.bodyBytes);
    callback_->OnProgress(
        index_, totalBytes, writtenBytes,
        total > 0 ? download::RemainingTimeText(totalBytes, writtenBytes, bytesPerSecond)
                  : std::u16string(),
        bytesPerSecond);
    reports_.Leave();
  }
}

void CDownloader::ReportBytesOnDisk() {
  // A failed or stopped file's bar shows what it leaves on disk, and no speed.
  if (callback_ == nullptr || !reports_.Enter()) return;
  const std::int64_t onDisk = rangedBytesOnDisk_
                                  ? *rangedBytesOnDisk_
                                  : download::RegularFileSize(TemporaryPath()).value_or(0);
  const std::int64_t remote = remoteSize_;
  const std::int64_t total = remote > 0 ? remote : response_.total.load();
  callback_->OnProgress(index_, static_cast<double>(total), static_cast<double>(onDisk),
                        std::u16string(), 0.0);
  reports_.Leave();
}

void CDownloader::SetState(download::TransferState state) {
  if (!reports_.Enter()) {
    return;
  }
  {
    // Pause and continue report from the caller's thread, the end from the transfer's: one
    // report at a time, so that nothing is reported after the file ended (its list counts every
    // file once, and a row never shows "paused" or "continued" under its result). Recursive: a
    // callback may pause from inside a report.
    std::lock_guard order(stateReportMutex_);
    // Paused before its transfer began (a pause that came while the first request was on its
    // way): the transfer sets itself up and then holds, so after the start its row says so
    // again. Read before the report: a pause made from inside it reports itself.
    const bool heldAtStart = state == download::TransferState::Started && paused_;
    const bool ended = download::IsFinal(state) ? finished_.exchange(true) : finished_.load();
    if (!ended) {
      state_.exchange(state);
      if (callback_ != nullptr) {
        callback_->OnStateChanged(index_, download::StateCode(state));
      }
      if (heldAtStart) {
        state_.exchange(download::TransferState::Paused);
        if (callback_ != nullptr) {
          callback_->OnStateChanged(index_, download::StateCode(download::TransferState::Paused));
        }
      }
    }
  }
  reports_.Leave();
}
