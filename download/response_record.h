#pragma once
// What the running request of a transfer has answered and delivered: the answer's header block,
// the byte counts the reports carry, the checks made on the answer, and the speed of the last
// seconds. Made anew for every request of the transfer (Reset).
//
// Threads: written on the transfer's thread only; the byte counts are also read on any thread
// (the list's pause and its figures), the rest only on the transfer's thread.
#include <atomic>
#include <cstdint>

#include "download/recent_speed.h"
#include "download/response_head.h"

namespace download {

struct ResponseRecord {
  // Forgets the previous request's answer; the speed is measured from now.
  void Reset(RecentSpeed::Clock::time_point now);

  ResponseHead head;
  // The resume offset plus what the running request announced and received.
  std::atomic<std::int64_t> total{0};
  std::atomic<std::int64_t> received{0};
  // Whether the answer's first body bytes were checked against the request, and whether that
  // check asks for a restart from byte 0.
  bool checked = false;
  bool restartRequested = false;
  // The errno of a failed write into the partial file (0: none).
  int writeError = 0;
  // Whether libcurl's receiving is paused right now.
  bool handlePaused = false;
  // The speed the reports carry, over the last seconds of the request; when the last report
  // was made; the body bytes the request has written.
  RecentSpeed speed;
  RecentSpeed::Clock::time_point lastReport{};
  std::int64_t bodyBytes = 0;
  // The body bytes handed to the disk early so far (StartWriteBack).
  std::int64_t writtenBack = 0;
};

}  // namespace download
