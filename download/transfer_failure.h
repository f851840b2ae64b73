#pragma once
// Why a transfer ended in failure, in the terms its readers act on: the download list retries
// what may pass by itself and shows the user what only they can fix (a full disk, a folder that
// cannot be written).
#include <cerrno>
#include <optional>
#include <string>

#include <curl/curl.h>

namespace download {

enum class TransferFailure {
  None,              // no failure (yet)
  Network,           // connection, time-out, reset or a passing server error (5xx, 408, 429)
  Refused,           // the server or the list refuses the file for good (4xx, bad name, trust)
  DiskFull,          // the disk or the user's quota has no room left
  FolderUnwritable,  // the save folder cannot be created or written
};

// True for failures that a later attempt may get past without anyone changing anything.
bool IsTransient(TransferFailure failure);

// An HTTP status that ends a transfer: a passing outage or a refusal.
TransferFailure FailureOfStatus(long status);
// A libcurl error of a transfer whose local file was written without trouble.
TransferFailure FailureOfCurl(CURLcode result);
// An errno from creating, writing, closing or renaming the local file.
TransferFailure FailureOfFileError(int error);

// The box text for a failure the user has to fix, naming the folder; nullopt for the others.
std::optional<std::u16string> DiskProblemText(TransferFailure failure,
                                              const std::u16string& folder);

}  // namespace download
