#pragma once
// The states of one file's transfer. The values are the codes that CDownloaderCallback reports
// and the download list shows, so they never change.
#include <cstdint>

namespace download {

enum class TransferState : std::int32_t {
  Done = 0,       // the complete file is in the folder under its final name
  Started = 100,  // the transfer has been set up and is about to run
  Paused = 300,   // receiving has been paused by the user
  Resumed = 400,  // a paused transfer has been told to continue
  Stopped = 500,  // stopped by the list's teardown; also the initial value, never reported
  Failed = 600,   // the transfer failed
};

constexpr int StateCode(TransferState state) { return static_cast<int>(state); }

// Done and failed end a file: nothing about it changes afterwards but a teardown's stop.
constexpr bool IsFinal(TransferState state) {
  return state == TransferState::Done || state == TransferState::Failed;
}

}  // namespace download
