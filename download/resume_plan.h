#pragma once
// How a transfer begins, decided from what is on disk and what the size probe found. A partial
// file remembers the validator of the version it was cut from ("NAME.tmp.meta" beside it), so a
// new version published under the same address is never appended to an old one's head.
#include <cstdint>
#include <optional>
#include <string>

namespace download {

// What the probe learnt about the file on the server.
struct RemoteFile {
  std::int64_t size = -1;    // -1: no length announced
  std::string validator;     // ETag or Last-Modified; empty when the server sends none
  bool takesRanges = false;  // the server said it serves byte ranges of the file
};

// What an earlier run left in the folder.
struct LocalFiles {
  std::optional<std::int64_t> finalSize;
  std::optional<std::int64_t> temporarySize;
  // The validator stored beside the partial file; nullopt for a partial file from a server
  // without validators or from an earlier version of the program.
  std::optional<std::string> storedValidator;
};

enum class StartAction {
  KeepFinal,      // the final file is already there: nothing is fetched
  TakeTemporary,  // the partial file is complete: it takes the final name
  Resume,         // fetch the rest, guarded by If-Range when a validator is stored
  FromZero,       // (re)write the partial file from its first byte
  CreateEmpty,    // the file has no bytes: an empty file takes the final name
};

struct StartPlan {
  StartAction action = StartAction::FromZero;
  std::int64_t offset = 0;  // Resume: the first byte asked for
  std::string ifRange;      // Resume: the stored validator, empty for the length-only rule
};

StartPlan PlanStart(const LocalFiles& local, const RemoteFile& remote);

// The request that starts a file without a size probe, before anything is known of the server's
// file: the rest of the partial file (guarded by If-Range when its version is recorded) as if the
// server still had that version and more bytes; the whole file when there is no partial file, or
// when its record is no header value (the server's validator can never match it, so PlanStart
// would start from byte 0 in any case). Its answer then decides as a probe's would.
StartPlan PlanRequestWithoutProbe(const LocalFiles& local);

// "NAME.tmp.meta" beside the partial file: the validator the partial bytes belong to.
std::string ValidatorPath(const std::string& temporaryPath);
std::optional<std::string> ReadStoredValidator(const std::string& temporaryPath);
// Records the validator of the bytes about to be written (removes the record when empty),
// replacing the old record in one rename ("NAME.tmp.new" is the staging name); false when it
// cannot be written, in which case no record is left either (errno tells why).
bool StoreValidator(const std::string& temporaryPath, const std::string& validator);
void ForgetValidator(const std::string& temporaryPath);

}  // namespace download
