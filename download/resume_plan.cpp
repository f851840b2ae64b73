#include "download/resume_plan.h"

#include <cerrno>
#include <cstdio>

#include "download/curl_resources.h"
#include "download/local_files.h"
#include "platform/files.h"

namespace download {
namespace {

// A validator is one header value; anything longer is not a record this program wrote.
constexpr std::size_t kMaxValidatorBytes = 1024;

StartPlan Plan(StartAction action) { return StartPlan{action, 0, std::string()}; }

// Printable bytes only: a record edited on disk must not add lines to a request.
bool IsHeaderValue(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      return false;
    }
  }
  return true;
}

}  // namespace

StartPlan PlanStart(const LocalFiles& local, const RemoteFile& remote) {
  if (remote.size > 1 && local.finalSize == remote.size) {
    return Plan(StartAction::KeepFinal);
  }
  if (remote.size == 0) {
    return Plan(StartAction::CreateEmpty);
  }
  const std::int64_t partial = local.temporarySize.value_or(0);
  // Without a length nothing says where the partial file ends; it is written anew.
  if (remote.size < 0 || partial <= 0 || partial > remote.size) {
    return Plan(StartAction::FromZero);
  }
  if (local.storedValidator) {
    // A validator was recorded: the partial bytes belong to the server's file only while the
    // server still names the same version.
    if (remote.validator.empty() || *local.storedValidator != remote.validator) {
      return Plan(StartAction::FromZero);
    }
  }
  if (partial == remote.size) {
    return Plan(StartAction::TakeTemporary);
  }
  return StartPlan{StartAction::Resume, partial, local.storedValidator.value_or(std::string())};
}

StartPlan PlanRequestWithoutProbe(const LocalFiles& local) {
  const std::int64_t partial = local.temporarySize.value_or(0);
  const std::string stored = local.storedValidator.value_or(std::string());
  if (partial <= 0 || !IsHeaderValue(stored)) {
    return Plan(StartAction::FromZero);
  }
  return StartPlan{StartAction::Resume, partial, stored};
}

std::string ValidatorPath(const std::string& temporaryPath) { return temporaryPath + ".meta"; }

std::optional<std::string> ReadStoredValidator(const std::string& temporaryPath) {
  FileStream in(platform::OpenFile(ValidatorPath(temporaryPath), "rb"));
  if (!in) {
    return std::nullopt;
  }
  // One byte more than a record may hold tells a record that is too long.
  std::string validator(kMaxValidatorBytes + 1, '\0');
  validator.resize(std::fread(validator.data(), 1, validator.size(), in.get()));
  if (validator.empty() || validator.size() > kMaxValidatorBytes || std::ferror(in.get())) {
    // Unreadable record: the partial file's version is unknown, which a validator the server
    // sends can never match, so it is fetched anew.
    return std::string("\n");
  }
  return validator;
}

bool StoreValidator(const std::string& temporaryPath, const std::string& validator) {
  const std::string path = ValidatorPath(temporaryPath);
  if (validator.empty()) {
    return RemoveRegularFile(path);
  }
  // Written under the staging name and renamed over the record in one step, so that a crash or
  // a power cut leaves the old record or the new one, never half of one.
  const std::string staging = temporaryPath + ".new";
  FileStream out(platform::OpenFile(staging, "wb"));
  if (out) {
    // One short write: no stream buffer to allocate (and size with a status call) per file.
    std::setvbuf(out.get(), nullptr, _IONBF, 0);
  }
  bool written =
      out && std::fwrite(validator.data(), 1, validator.size(), out.get()) == validator.size();
  written = out && std::fclose(out.release()) == 0 && written;
  written = written && platform::RenameReplacing(staging, path);
  if (!written) {
    const int error = errno;
    RemoveRegularFile(staging);
    RemoveRegularFile(path);
    errno = error;
  }
  return written;
}

void ForgetValidator(const std::string& temporaryPath) {
  RemoveRegularFile(ValidatorPath(temporaryPath));
}

}  // namespace download
