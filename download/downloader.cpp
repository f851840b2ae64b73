#include "download/downloader.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "download/local_files.h"
#include "download/progress_text.h"
#include "download/save_folder.h"

namespace {

constexpr long kMaxRedirects = 5;
constexpr long kConnectTimeoutSeconds = 120;
// The size probe reads headers only; a server that keeps it waiting longer than this will not
// deliver the file either, and the worker must not be held for ever.
constexpr long kProbeTimeoutSeconds = 120;
constexpr long kLowSpeedLimit = 1024;
constexpr long kLowSpeedSeconds = 5;
constexpr const char* kWebProtocols = "http,https";
// libcurl's receive buffer: larger reads mean fewer system calls and callbacks per GiB when 32
// transfers share the processor.
constexpr long kReceiveBufferBytes = 512 * 1024;

// Redirects, protocols and trust shared by the probe and the transfer.
void ConfigureCommon(CURL* handle, const std::string& url, const std::string& caFile) {
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, kWebProtocols);
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, kWebProtocols);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  if (!caFile.empty()) {
    curl_easy_setopt(handle, CURLOPT_CAINFO, caFile.c_str());
  }
}

}  // namespace

CDownloader::CDownloader(std::string url, std::string fileName, std::int32_t index,
                         CDownloaderCallback* callback)
    : handle_(download::MakeCurlEasy()),
      url_(std::move(url)),
      fileName_(std::move(fileName)),
      index_(index),
      callback_(callback) {}

CDownloader::~CDownloader() = default;

void CDownloader::SetCaFile(std::string caFile) { caFile_ = std::move(caFile); }

void CDownloader::SetReportBox(ReportBox reportBox) { reportBox_ = std::move(reportBox); }

void CDownloader::CreateDirectories(const std::string& path) {
  download::CreateDirectoryChain(path);
}

void CDownloader::StartOrResume() {
  if (stopped_) {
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
    std::atomic<bool>& busy;
    ~BusyRelease() { busy = false; }
  } release{busy_};

  if (finished_) {
    return;  // refused earlier (name or address); the same answer holds now
  }
  folder_ = download::NormaliseFolder(download::SaveFolder());
  if (!folder_.empty() && !download::IsExistingDirectory(folder_)) {
    CreateDirectories(folder_);
  }
  if (url_.empty()) {
    ShowSizeFailure();
    return;
  }
  if (!download::IsHttpUrl(url_)) {
    SetState(StateFailed);
    return;
  }
  if (!ProbeSize()) {
    if (!stopped_) {
      ShowSizeFailure();
    }
    return;
  }
  Start();
}

bool CDownloader::ProbeSize() {
  remoteSize_ = -1.0;
  download::CurlEasy probe = download::MakeCurlEasy();
  if (!probe) {
    return false;
  }
  CURL* handle = probe.get();
  ConfigureCommon(handle, url_, caFile_);
  curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "GET");
  curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, kProbeTimeoutSeconds);
  // Lets the teardown cut a probe short instead of waiting for the server.
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &CDownloader::OnProbeTick);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  if (curl_easy_perform(handle) != CURLE_OK) {
    return false;
  }
  curl_off_t length = -1;
  if (curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) {
    return false;
  }
  // -1 (no length announced) counts as a successful probe; Start then does nothing.
  remoteSize_ = static_cast<double>(length);
  return true;
}

void CDownloader::ContinueTransfer() {
  if (finished_ || stopped_) {
    return;
  }
  // The transfer's own thread applies this to its handle at its next progress callback.
  paused_ = false;
  WakeRetryWait();
  SetState(StateResumed);
}

bool CDownloader::Start() {
  if (running_) {
    return false;
  }
  const double remote = remoteSize_;
  if (!(remote > 0.0)) {
    return false;
  }
  if (!download::IsPlainName(fileName_)) {
    SetState(StateFailed);
    return false;
  }
  if (running_.exchange(true)) {
    return false;
  }
  if (stopped_ || !handle_) {
    if (!handle_) {
      SetState(StateFailed);
    }
    return false;
  }
  ConfigureTransfer();
  SetState(StateStarted);
  while (paused_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!running_) {
      return false;
    }
  }

  const std::string finalPath = FinalPath();
  const std::string temporaryPath = TemporaryPath();
  const auto finalSize = download::RegularFileSize(finalPath);
  if (finalSize && static_cast<double>(*finalSize) == remote && remote > 1.0) {
    SetState(StateDone);
    return true;
  }
  download::RemoveRegularFile(finalPath);

  std::int64_t temporarySize = download::RegularFileSize(temporaryPath).value_or(0);
  if (static_cast<double>(temporarySize) == remote) {
    if (std::rename(temporaryPath.c_str(), finalPath.c_str()) != 0) {
      SetState(StateFailed);
      return false;
    }
    SetState(StateDone);
    return true;
  }
  if (static_cast<double>(temporarySize) > remote) {
    download::RemoveRegularFile(temporaryPath);
    temporarySize = 0;
  }
  resumeOffset_ = static_cast<double>(temporarySize);
  curl_easy_setopt(handle_.get(), CURLOPT_RESUME_FROM_LARGE,
                   static_cast<curl_off_t>(temporarySize));
  if (!OpenTemporaryFile()) {
    SetState(StateFailed);
    return false;
  }
  return Perform();
}

void CDownloader::ConfigureTransfer() {
  CURL* handle = handle_.get();
  ConfigureCommon(handle, url_, caFile_);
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

bool CDownloader::OpenTemporaryFile() {
  file_.reset(std::fopen(TemporaryPath().c_str(), "ab+"));
  return file_ != nullptr;
}

bool CDownloader::Perform() {
  received_ = 0.0;
  total_ = 0.0;
  handlePaused_ = false;
  CURLcode result = curl_easy_perform(handle_.get());

  if (result == CURLE_RANGE_ERROR && resumeOffset_ > 0.0 && running_) {
    // The server sent the whole file instead of the rest. Appending it would leave a file that
    // fails the same way on every run, so the partial data is discarded and fetched once anew.
    file_.reset();
    download::RemoveRegularFile(TemporaryPath());
    resumeOffset_ = 0.0;
    curl_easy_setopt(handle_.get(), CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(0));
    if (!OpenTemporaryFile()) {
      SetState(StateFailed);
      return false;
    }
    received_ = 0.0;
    total_ = 0.0;
    handlePaused_ = false;
    result = curl_easy_perform(handle_.get());
  }
  result = RetryTransientFailures(result);

  // fclose flushes the stream's last bytes; a failure there means a file short of its end.
  std::FILE* stream = file_.release();
  const bool fileClosed = stream != nullptr && std::fclose(stream) == 0;
  return FinishTransfer(result, fileClosed);
}

bool CDownloader::FinishTransfer(CURLcode result, bool fileClosed) {
  if (result != CURLE_OK) {
    // Every error of a running transfer counts as failed (the row finishes); after a stop the
    // report is suppressed so that 500 stays the last word.
    SetState(StateFailed);
    return false;
  }
  long status = 0;
  curl_easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 206) {
    SetState(StateFailed);
    return false;
  }
  const double remote = remoteSize_;
  const double difference = total_ - remote;
  if (!(difference > -1e-5 && difference < 1e-5) || !fileClosed) {
    SetState(StateFailed);
    return false;
  }
  // The file on disk must hold exactly the probed size before it takes the final name.
  const std::string temporaryPath = TemporaryPath();
  const auto onDisk = download::RegularFileSize(temporaryPath);
  if (!onDisk || static_cast<double>(*onDisk) != remote ||
      std::rename(temporaryPath.c_str(), FinalPath().c_str()) != 0) {
    SetState(StateFailed);
    return false;
  }
  SetState(StateDone);
  return true;
}

void CDownloader::Pause() {
  const double received = received_;
  const double total = total_;
  if (total > 0.0 && received / total * 100.0 > 99.0) {
    return;
  }
  if (finished_ || stopped_) {
    return;
  }
  // Only a request: libcurl's handle belongs to the transfer's thread, which applies it.
  paused_ = true;
  WakeRetryWait();
  SetState(StatePaused);
}

void CDownloader::Stop() {
  bool wasRunning = false;
  {
    std::unique_lock lock(reportMutex_);
    if (stopped_) {
      return;
    }
    stopped_ = true;
    wasRunning = running_.exchange(false);
    reportsDone_.wait(lock, [this] { return reportsInFlight_ == 0; });
  }
  WakeRetryWait();
  if (!wasRunning) {
    return;
  }
  state_.exchange(StateStopped);
  if (callback_ != nullptr) {
    callback_->OnStateChanged(index_, StateStopped);
  }
}

void CDownloader::ShowSizeFailure() {
  if (reportBox_) {
    reportBox_(u"获取文件大小失败，请联系客服！", u"错误");
  }
}

std::string CDownloader::FinalPath() const {
  return download::JoinFolderAndName(folder_, fileName_);
}

std::string CDownloader::TemporaryPath() const { return FinalPath() + ".tmp"; }
