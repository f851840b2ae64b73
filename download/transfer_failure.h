#pragma once
// Why a transfer failed and whether trying again may help: the one classification of what
// libcurl, the server and the local file system answered. The retries read `transient`, the
// download list reads `reason` (it shows the user what only they can fix, a full disk or a folder
// that cannot be written); the download page words both.
#include <curl/curl.h>

namespace download {

enum class TransferFailure {
  None,              // no failure (yet)
  Network,           // the connection or the server: broken, timed out, overloaded, garbled
  Refused,           // the server or the list refuses the file for good (4xx, bad name, trust)
  DiskFull,          // the disk or the user's quota has no room left
  FolderUnwritable,  // the save folder cannot be created or written
  DigestMismatch,    // twice the bytes that arrived were not those the store's digest names
  NameTooLong,       // the name (or the path through the save folder) is longer than the file
                     // system holds
  InUse,             // another copy of the program is writing this file's partial file
  FileInTheWay,      // the folder is writable but this file's name is not: a directory of that
                     // name, a read-only or locked file
};

struct FailureClass {
  TransferFailure reason = TransferFailure::None;
  // The same request may well succeed a little later without anyone changing anything.
  bool transient = false;
  bool operator==(const FailureClass&) const = default;
};

// result is what curl_easy_perform returned (CURLE_OK for a complete answer or a local step after
// it), httpStatus the status of the last answer (0 without one), osError the errno of a failed
// create, write, close or rename of the local file (0 without one). A local error decides first:
// the network's part in it does not matter to the user. No failure at all gives {None, false}.
FailureClass ClassifyFailure(CURLcode result, long httpStatus, int osError);

// A failure that only the user can fix (and that the download list tells them about once).
bool NeedsTheUser(TransferFailure reason);

// A failure that a later run may not meet again (the network comes back, the disk is cleared,
// the other copy ends); a refusal or a name the disk cannot hold stays.
bool NewRunMayHelp(TransferFailure reason);

// The message boxes the engine asks its page to show; the page words them.
enum class EngineBox {
  SizeUnknown,  // the size probe failed or the file has no address
};

}  // namespace download
