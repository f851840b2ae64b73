#include "download/downloader.h"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <optional>

#include "download/connection_setup.h"
#include "download/folder_sync.h"
#include "download/local_files.h"
#include "download/probe.h"
#include "download/progress_text.h"
#include "download/save_folder.h"
#include "net/proxy.h"
#include "platform/files.h"

namespace {

constexpr long kLowSpeedLimit = 1024;
constexpr long kLowSpeedSeconds = 5;
// libcurl's receive buffer: larger reads mean fewer system calls and callbacks per GiB when 32
// transfers share the processor.
constexpr long kReceiveBufferBytes = 512 * 1024;

}  // namespace

CDownloader::CDownloader(std::string url, std::string fileName, std::int32_t index,
                         CDownloaderCallback* callback)
    : url_(std::move(url)), fileName_(std::move(fileName)), index_(index), callback_(callback) {}

CDownloader::~CDownloader() = default;

void CDownloader::SetCaFile(std::string caFile) { caFile_ = std::move(caFile); }

void CDownloader::SetReportBox(ReportBox reportBox) { reportBox_ = std::move(reportBox); }

void CDownloader::RefuseRepeatedName() { repeatedName_ = true; }

void CDownloader::SetExpectedSha256(std::string sha256) { digest_.Expect(std::move(sha256)); }

void CDownloader::SetRateLimit(download::RateLimit* rateLimit) { rateLimit_ = rateLimit; }

void CDownloader::CreateDirectories(const std::string& path) {
  download::CreateDirectoryChain(path);
}

void CDownloader::StartOrResume() {
  if (Stopped()) {
    return;
  }
  if (running_) {
    ContinueTransfer();
    return;
  }
  if (busy_.exchange(true)) {
    // Another task is probing or starting this file; it may have set running meanwhile.
    if (running_) {
      ContinueTransfer();
    }
    return;
  }
  struct BusyRelease {
    CURL*& handle;
    std::atomic<bool>& busy;
    ~BusyRelease() {
      handle = nullptr;
      busy = false;
    }
  } release{handle_, busy_};
  handle_ = download::ThreadTransferHandle(caFile_);

  if (finished_) {
    return;  // refused earlier (name or address); the same answer holds now
  }
  if (repeatedName_) {
    // Another entry writes this file; looking at or creating anything here would mix the two.
    Fail(download::TransferFailure::Refused);
    return;
  }
  folder_ = download::NormaliseFolder(download::SaveFolder());
  if (!folder_.empty() && !download::IsExistingDirectory(folder_)) {
    CreateDirectories(folder_);
  }
  if (url_.empty()) {
    // The row must still end: after the box the file counts as failed.
    ShowSizeFailure();
    Fail(download::TransferFailure::Refused);
    return;
  }
  if (!download::IsHttpUrl(url_)) {
    Fail(download::TransferFailure::Refused);
    return;
  }
  if (const download::NameVerdict name = download::CheckFileName(fileName_);
      name != download::NameVerdict::Safe) {
    // Nothing is asked of the server for a file that cannot take its name here.
    Fail(name == download::NameVerdict::TooLong ? download::TransferFailure::NameTooLong
                                                : download::TransferFailure::Refused);
    return;
  }
  if (!paused_ && !download::RegularFileSize(FinalPath())) {
    // The transfer's own answer says what a probe would have, and the request already asks for
    // what the probe's answer would most likely lead to. (A file held by a pause before it
    // starts is probed, so that it waits before any request; so is a file whose final name is
    // taken, where the probe's one byte may spare the whole transfer.)
    StartWithoutProbe();
    return;
  }
  StartAfterProbe();
}

bool CDownloader::StartAfterProbe() {
  if (!ProbeSize()) {
    if (!Stopped()) {
      ShowSizeFailure();
      Fail(failure_.load());
    }
    return false;
  }
  return Start();
}

bool CDownloader::ProbeSize() {
  remoteSize_ = -1;
  const download::ProbeResult probe =
      download::ProbeRemoteFile(handle_, url_, caFile_, reports_.ClosedFlag());
  if (!probe.ok) {
    failure_ = probe.failure;
    return false;
  }
  // -1 (no length announced) is a successful probe: the file is fetched without a percentage.
  remoteSize_ = probe.remote.size;
  remoteValidator_ = probe.remote.validator;
  remoteTakesRanges_ = probe.remote.takesRanges;
  return true;
}

bool CDownloader::WaitWhilePaused() {
  waits_.Until([this] { return !paused_.load() || !running_.load(); });
  return running_.load();
}

void CDownloader::ContinueTransfer() {
  if (finished_ || Stopped()) {
    return;
  }
  {
    // Reported before the transfer may go on: a transfer that then ends at once (an error
    // answer) reports its end after this, never before. Both under the report lock, so that a
    // start reported meanwhile sees the pause either still on or already lifted and reported.
    std::lock_guard order(stateReportMutex_);
    SetState(download::TransferState::Resumed);
    // The transfer's own thread applies this to its handle at its next progress callback.
    paused_ = false;
  }
  WakeWaits();
}

bool CDownloader::Start() { return StartTransfer(false); }

bool CDownloader::StartTransfer(bool fromZero) {
  if (running_) {
    return false;
  }
  const std::int64_t remote = remoteSize_;
  if (remote < -1) {
    return false;
  }
  if (!download::IsPlainName(fileName_)) {
    Fail(download::TransferFailure::Refused);
    return false;
  }
  if (running_.exchange(true)) {
    return false;
  }
  if (Stopped() || !handle_) {
    if (!handle_) {
      Fail(download::TransferFailure::Network);
    }
    return false;
  }
  ConfigureTransfer();
  SetState(download::TransferState::Started);
  if (!WaitWhilePaused()) {
    return false;
  }

  if (fromZero) {
    return BeginFromPlan(download::StartPlan{});
  }
  // The final file is never deleted here: whatever replaces it is completed under the
  // temporary name first and then renamed over it in one step.
  const std::string temporaryPath = TemporaryPath();
  download::LocalFiles local{download::RegularFileSize(FinalPath()),
                             download::RegularFileSize(temporaryPath), std::nullopt};
  if (local.temporarySize.value_or(0) > 0) {
    // Only a partial file with bytes has a version to check.
    local.storedValidator = download::ReadStoredValidator(temporaryPath);
  }
  const download::StartPlan plan = download::PlanStart(local, {remote, remoteValidator_});
  if (plan.action == download::StartAction::FromZero && local.temporarySize.value_or(0) > 0) {
    // A partial file fetched in ranges never matches as a plain validator; its record decides.
    if (auto spans = RangedSpansToResume(*local.temporarySize)) {
      return PerformInRanges(std::move(*spans));
    }
  }
  return BeginFromPlan(plan);
}

bool CDownloader::BeginFromPlan(const download::StartPlan& plan) {
  switch (plan.action) {
    case download::StartAction::KeepFinal:
      if (!digest_.Matches(FinalPath(), TemporaryPath())) {
        // Not the file the store names: fetched anew, and it replaces this one only if whole.
        return FetchAgainAfterDigestMismatch();
      }
      SetState(download::TransferState::Done);
      return true;
    case download::StartAction::TakeTemporary:
      return MoveToFinalNameIfIntact();
    case download::StartAction::CreateEmpty:
      if (!PrepareRequest(0, {})) {
        return false;
      }
      file_.reset();
      return MoveToFinalNameIfIntact();
    case download::StartAction::Resume:
      if (FetchesInRanges() && remoteSize_.load() - plan.offset > download::kRangedFileThreshold) {
        // What one connection fetched earlier is kept; the rest comes in ranges.
        return PerformInRanges({{0, plan.offset}});
      }
      if (!PrepareRequest(plan.offset, plan.ifRange)) {
        return false;
      }
      return Perform();
    case download::StartAction::FromZero:
      break;
  }
  if (FetchesInRanges()) {
    return PerformInRanges({});
  }
  if (!PrepareRequest(0, {})) {
    return false;
  }
  return Perform();
}

bool CDownloader::PrepareRequest(std::int64_t offset, const std::string& ifRange) {
  resumeOffset_ = offset;
  // The request made without a probe names its range itself; every later one through libcurl's
  // resume offset, so that libcurl refuses an answer that is not the rest.
  curl_easy_setopt(handle_, CURLOPT_RANGE, nullptr);
  curl_easy_setopt(handle_, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(offset));
  // If-Range: the server sends the rest only while its file is still the version the partial
  // bytes came from, and the whole new version otherwise.
  requestHeaders_.reset(
      ifRange.empty() ? nullptr : curl_slist_append(nullptr, ("If-Range: " + ifRange).c_str()));
  curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, requestHeaders_.get());
  // From byte 0 the partial file is emptied, and an old version record beside an empty partial
  // file is never read; the answer's first bytes replace (or remove) that record before they are
  // written. So no removal here: it would cost every file a call that locks its folder.
  if (!OpenTemporaryFile(offset == 0 ? "wb" : "ab")) {
    FailOnFileError(errno);
    return false;
  }
  digest_.HashKeptPrefix(TemporaryPath(), offset);
  return true;
}

void CDownloader::ConfigureTransfer() {
  CURL* handle = handle_;
  // The probe left its own options (range, time limit, callbacks) on the handle.
  curl_easy_reset(handle);
  download::ConfigureConnection(handle, url_, caFile_);
  curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CDownloader::OnWrite);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &CDownloader::OnHeader);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &CDownloader::OnProgressTick);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedLimit);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, 0L);
  curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
}

bool CDownloader::OpenTemporaryFile(const char* mode) {
  // The hold comes before the open, which may empty the file: a partial file that another copy
  // of the program writes is left as it is (EWOULDBLOCK fails the row as "in use").
  if (!partialLock_.Held() && partialLock_.TryAcquire(TemporaryPath(), /*create=*/true) !=
                                  platform::FileLock::Outcome::Held) {
    return false;
  }
  file_.reset(platform::OpenFile(TemporaryPath(), mode));
  if (!file_) {
    return false;
  }
  // libcurl hands the bytes over a TLS record (16 KiB) at a time: one write each, instead of
  // the stream's small buffer splitting every record into several writes.
  std::setvbuf(file_.get(), nullptr, _IONBF, 0);
  return true;
}

bool CDownloader::Perform() {
  const download::SharedConnections shared(handle_, caFile_);
  const std::optional<CURLcode> result = PerformChecked();
  if (!result) {
    return false;  // the local file could not be reopened; that failure is reported
  }
  return Complete(*result);
}

bool CDownloader::Complete(CURLcode firstResult) {
  const std::optional<CURLcode> result = RetryTransientFailures(firstResult);
  if (!result) {
    return false;  // the local file could not be reopened; that failure is reported
  }

  // fclose flushes the stream's last bytes; a failure there means a file short of its end.
  std::FILE* stream = file_.release();
  const bool fileClosed = stream != nullptr && std::fclose(stream) == 0;
  if (!fileClosed && response_.writeError == 0) {
    response_.writeError = errno != 0 ? errno : EIO;
  }
  return FinishTransfer(*result, fileClosed);
}

std::optional<CURLcode> CDownloader::PerformChecked() {
  response_.Reset(download::RecentSpeed::Clock::now());
  CURLcode result = curl_easy_perform(handle_);
  if (NeedsRestart(result)) {
    // The answer was not the rest of the partial file's version: the whole file (perhaps a new
    // version) is fetched once anew instead of being spliced onto the old head.
    file_.reset();
    if (!PrepareRequest(0, {})) {
      return std::nullopt;
    }
    response_.Reset(download::RecentSpeed::Clock::now());
    result = curl_easy_perform(handle_);
  }
  return result;
}

bool CDownloader::NeedsRestart(CURLcode result) const {
  if (resumeOffset_ <= 0 || !running_) {
    return false;
  }
  // libcurl refuses a 200 to a resume itself (range error) and ends a 200 as long as the
  // partial file without a body byte; every other wrong answer is caught by AcceptResponse.
  return response_.restartRequested || result == CURLE_RANGE_ERROR ||
         (result == CURLE_OK && !response_.checked);
}

bool CDownloader::AcceptResponse() {
  const std::int64_t offset = resumeOffset_;
  if (offset > 0) {
    // Only a 206 that starts where the partial file ends continues it.
    if (response_.head.Status() != 206 || response_.head.RangeStart() != offset) {
      response_.restartRequested = true;
      return false;
    }
    return true;
  }
  if (!download::StoreValidator(TemporaryPath(), response_.head.Validator())) {
    response_.writeError = errno != 0 ? errno : EIO;
    return false;
  }
  return true;
}

bool CDownloader::FinishTransfer(CURLcode result, bool fileClosed) {
  if (response_.writeError != 0 && (result != CURLE_OK || !fileClosed)) {
    FailOnFileError(response_.writeError);
    return false;
  }
  long status = 0;
  curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
  if (result != CURLE_OK || status < 200 || status > 206) {
    // Every error of a running transfer counts as failed (the row finishes); after a stop the
    // report is suppressed so that 500 stays the last word.
    NoteNetworkCause(result);
    Fail(download::ClassifyFailure(result, status, 0).reason);
    return false;
  }
  const std::int64_t remote = remoteSize_;
  if (remote >= 0) {
    // A transfer that announced its length must announce the probed one; a chunked answer is
    // judged by the bytes on disk alone.
    const std::int64_t total = response_.total;
    if (total > 0 && total != remote) {
      // The file changed between the probe and the transfer; a new start probes again.
      Fail(download::TransferFailure::Network);
      return false;
    }
    // The file on disk must hold exactly the probed size before it takes the final name.
    const auto onDisk = download::RegularFileSize(TemporaryPath());
    if (!onDisk || *onDisk != remote) {
      Fail(download::TransferFailure::Network);
      return false;
    }
  }
  // Without an announced length the clean end of the body (libcurl's CURLE_OK) is the end.
  return MoveToFinalNameIfIntact();
}

bool CDownloader::MoveToFinalNameIfIntact() {
  if (!digest_.Matches(TemporaryPath(), TemporaryPath())) {
    return FetchAgainAfterDigestMismatch();
  }
  return MoveToFinalName();
}

bool CDownloader::FetchAgainAfterDigestMismatch() {
  // Bytes that are not the file are never kept, not even as the start of a resume.
  const std::string temporaryPath = TemporaryPath();
  // Released first: on Windows a file removed while a handle of ours is open would keep its name
  // taken until that handle closes, and the new partial file could not be created.
  partialLock_.Release();
  download::RemoveRegularFile(temporaryPath);
  download::ForgetValidator(temporaryPath);
  if (digest_.Refetched() || Stopped() || !running_) {
    Fail(download::TransferFailure::DigestMismatch);
    return false;
  }
  digest_.NoteRefetch();
  if (FetchesInRanges()) {
    return PerformInRanges({});
  }
  if (!PrepareRequest(0, {})) {
    return false;
  }
  return Perform();
}

bool CDownloader::MoveToFinalName() {
  const std::string temporaryPath = TemporaryPath();
  // A partial file complete from an earlier run was never opened by this one.
  if (!partialLock_.Held()) {
    const auto outcome = partialLock_.TryAcquire(temporaryPath, /*create=*/false);
    if (outcome != platform::FileLock::Outcome::Held) {
      FailOnFileError(errno);
      return false;
    }
  }
  // Durable before visible: the data reach the disk before the final name points at them, so a
  // power cut after the rename can never leave the final name on an empty or partial file.
  if (!partialLock_.SyncData() || !platform::RenameReplacing(temporaryPath, FinalPath())) {
    FailOnFileError(errno);
    return false;
  }
  // The new entry itself survives the cut once the folder is on disk. A folder that cannot be
  // synced (some network file systems refuse) keeps the file as safe as the system keeps it.
  download::SyncFolderAfterRename(folder_);
  partialLock_.Release();
  // The record named the partial file's version; the partial file is gone.
  download::ForgetValidator(temporaryPath);
  SetState(download::TransferState::Done);
  return true;
}

void CDownloader::Fail(download::TransferFailure why) {
  partialLock_.Release();
  failure_ = why;
  if (!Stopped() && !finished_.load()) ReportBytesOnDisk();
  SetState(download::TransferState::Failed);
}

void CDownloader::NoteNetworkCause(CURLcode result) {
  if (result == CURLE_OK || handle_ == nullptr) return;
  networkCause_ = net::ClassifyNetworkFailure(handle_, result, net::ProxyFor(url_).ViaProxy());
}

void CDownloader::FailOnFileError(int error) {
  download::TransferFailure why = download::ClassifyFailure(CURLE_OK, 0, error).reason;
  // "The folder cannot be written" is advice about the folder: when the folder takes new files,
  // the fault is this file's (a directory of its name, a read-only or locked file).
  if (why == download::TransferFailure::FolderUnwritable &&
      (download::IsExistingDirectory(FinalPath()) ||
       download::IsExistingDirectory(TemporaryPath()) || download::FolderTakesNewFiles(folder_))) {
    why = download::TransferFailure::FileInTheWay;
  }
  Fail(why);
}

void CDownloader::Pause() {
  const std::int64_t received = response_.received;
  const std::int64_t total = response_.total;
  // Above 99 %: received / total x 100 > 99, in whole numbers.
  if (total > 0 && received * 100 > total * 99) {
    return;
  }
  if (finished_ || Stopped()) {
    return;
  }
  // Only a request: libcurl's handle belongs to the transfer's thread, which applies it.
  paused_ = true;
  WakeWaits();
  SetState(download::TransferState::Paused);
}

void CDownloader::Stop() {
  if (!reports_.Close()) {
    return;
  }
  const bool wasRunning = running_.exchange(false);
  reports_.WaitUntilIdle();
  WakeWaits();
  if (!wasRunning) {
    return;
  }
  state_.exchange(download::TransferState::Stopped);
  if (callback_ != nullptr) {
    callback_->OnStateChanged(index_, StateStopped);
  }
}

void CDownloader::ShowSizeFailure() {
  if (reportBox_) {
    reportBox_(download::EngineBox::SizeUnknown);
  }
}

std::string CDownloader::FinalPath() const {
  return download::JoinFolderAndName(folder_, fileName_);
}

std::string CDownloader::TemporaryPath() const {
  return download::JoinFolderAndName(folder_, download::PartialNamesFor(fileName_).partial);
}
