// The request a file starts with when no size probe precedes it, and how its answer decides the
// start. Runs on the transfer's thread; AcceptFirstAnswer inside libcurl's write callback.
#include <cerrno>
#include <string>

#include "download/connection_setup.h"
#include "download/downloader.h"
#include "download/local_files.h"
#include "download/range_record.h"
#include "download/resume_plan.h"

bool CDownloader::StartWithoutProbe() {
  if (handle_ == nullptr) {
    // What the probe reported when it had no handle to run on.
    ShowSizeFailure();
    Fail(download::TransferFailure::Network);
    return false;
  }
  ConfigureTransfer();
  remoteSize_ = -1;
  resumeOffset_ = 0;  // until the answer is taken as the rest of the partial file
  const std::string temporaryPath = TemporaryPath();
  probeFree_.local =
      download::LocalFiles{std::nullopt, download::RegularFileSize(temporaryPath), std::nullopt};
  if (probeFree_.local.temporarySize.value_or(0) > 0) {
    if (download::ReadRangeRecord(temporaryPath)) {
      // A partial file fetched in ranges: which of its spans still count depends on the version
      // the server has now, which the probe tells.
      return StartAfterProbe();
    }
    probeFree_.local.storedValidator = download::ReadStoredValidator(temporaryPath);
  }
  const download::StartPlan request = download::PlanRequestWithoutProbe(probeFree_.local);
  probeFree_.askedOffset = request.offset;
  // The range is named directly rather than as libcurl's resume offset: libcurl would refuse a
  // 200 to it, and that 200 is the whole file when the version changed.
  const std::string range = std::to_string(request.offset) + "-";
  curl_easy_setopt(handle_, CURLOPT_RANGE, request.offset > 0 ? range.c_str() : nullptr);
  curl_easy_setopt(handle_, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(0));
  requestHeaders_.reset(request.ifRange.empty()
                            ? nullptr
                            : curl_slist_append(nullptr, ("If-Range: " + request.ifRange).c_str()));
  curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, requestHeaders_.get());
  // Read before the request, not inside its first write, where a long read would stall the
  // connection.
  digest_.HashKeptPrefix(temporaryPath, request.offset);
  const download::SharedConnections shared(handle_, caFile_);
  response_.Reset(download::RecentSpeed::Clock::now());
  probeFree_.servedAsProbe = false;
  probeFree_.asksFromZero = false;
  probeFree_.awaiting = true;
  const CURLcode result = curl_easy_perform(handle_);
  if (probeFree_.awaiting && result == CURLE_OK) {
    // An answer without a body (an empty file): decided on at its end.
    AcceptFirstAnswer();
  }
  if (!probeFree_.awaiting) {
    return Complete(result);
  }
  probeFree_.awaiting = false;
  if (Stopped()) {
    return false;
  }
  if (probeFree_.servedAsProbe) {
    // The answer was the file but asks for another start than the one under way: it was the
    // size probe, and the file starts the way a probe's answer starts it.
    return StartTransfer(probeFree_.asksFromZero);
  }
  long status = 0;
  curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
  if (status == 416 && probeFree_.askedOffset > 0) {
    // The partial file reaches the end of the server's file or beyond. The answer names the
    // file's length: a partial file that long is complete unless its recorded version is
    // another, which the answer can only tell when it names its own; otherwise a probe decides.
    const download::RemoteFile remote{response_.head.RangeTotal().value_or(-1),
                                      response_.head.Validator()};
    if (remote.size >= 0 && (!probeFree_.local.storedValidator || !remote.validator.empty())) {
      remoteSize_ = remote.size;
      remoteValidator_ = remote.validator;
      return Start();
    }
    if (!ProbeSize()) {
      if (!Stopped()) {
        ShowSizeFailure();
        Fail(failure_.load());
      }
      return false;
    }
    return Start();
  }
  // No answer that is the file: what a failed probe does, and nothing on disk is touched.
  if (failure_.load() == download::TransferFailure::None) {
    failure_ = download::ClassifyFailure(result, status, 0).reason;
  }
  NoteNetworkCause(result);
  ShowSizeFailure();
  Fail(failure_.load());
  return false;
}

bool CDownloader::AcceptFirstAnswer() {
  const long status = response_.head.Status();
  if (status < 200 || status > 206) {
    // An error page has a length too, but not the file's.
    failure_ = download::ClassifyFailure(CURLE_OK, status, 0).reason;
    return false;
  }
  const std::int64_t asked = probeFree_.askedOffset;
  const bool part = status == 206;
  if (part && asked == 0 && response_.head.RangeStart() != 0) {
    // A part of the file, though none was asked for: only its first part tells the size.
    failure_ = download::TransferFailure::Refused;
    return false;
  }
  // Read the way the probe reads its answer: a part tells the size in its Content-Range.
  download::RemoteFile remote{-1, response_.head.Validator()};
  if (part) {
    remote.size = response_.head.RangeTotal().value_or(-1);
  } else {
    curl_off_t length = -1;
    curl_easy_getinfo(handle_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    remote.size = length;
  }
  remoteSize_ = remote.size;  // -1 when no length is announced
  remoteValidator_ = remote.validator;
  remoteTakesRanges_ = response_.head.TakesRanges();
  const download::StartPlan plan = download::PlanStart(probeFree_.local, remote);
  const bool resumes = plan.action == download::StartAction::Resume;
  const bool continuesPartialFile =
      part && asked > 0 && resumes && plan.offset == asked && response_.head.RangeStart() == asked;
  // A whole file is what the plan asks for from byte 0, and where a resume falls back to on an
  // answer that is not the rest: it is taken as it comes instead of being asked for again.
  const bool wholeFile = !part || asked == 0;
  const bool fromZero = wholeFile && (resumes || plan.action == download::StartAction::FromZero ||
                                      plan.action == download::StartAction::CreateEmpty);
  // A partial file with little left keeps its one connection: no piece of it would be split.
  const std::int64_t left = remote.size - (continuesPartialFile ? asked : 0);
  if ((continuesPartialFile || fromZero) && plan.action != download::StartAction::CreateEmpty &&
      FetchesInRanges() && left > download::kRangedFileThreshold) {
    // A large file from a server that serves ranges: this answer was the size probe, and the
    // file is fetched in ranges over several connections from here.
    probeFree_.servedAsProbe = true;
    probeFree_.asksFromZero = false;
    return false;
  }
  if (!continuesPartialFile && !fromZero) {
    probeFree_.servedAsProbe = true;
    // A part that does not start where the partial file ends: the resume falls back to byte 0.
    probeFree_.asksFromZero = resumes;
    return false;
  }
  // From here on this is the transfer a successful probe would have started.
  probeFree_.awaiting = false;
  response_.checked = true;
  if (running_.exchange(true) || Stopped()) {
    return false;
  }
  SetState(download::TransferState::Started);
  const std::int64_t offset = continuesPartialFile ? asked : 0;
  resumeOffset_ = offset;
  // From byte 0 the answer's version replaces the record; a resume keeps the partial file's.
  if (!OpenTemporaryFile(offset > 0 ? "ab" : "wb") ||
      (offset == 0 && !download::StoreValidator(TemporaryPath(), remoteValidator_))) {
    response_.writeError = errno != 0 ? errno : EIO;
    return false;
  }
  digest_.HashKeptPrefix(TemporaryPath(), offset);
  return true;
}
