#pragma once
// The request a file starts with when no separate size probe precedes it: it asks for what the
// files on disk suggest, and its answer, read as a probe's, decides how the file starts (see
// CDownloader::StartWithoutProbe).
//
// Threads: the transfer's thread only.
#include <cstdint>

#include "download/resume_plan.h"

namespace download {

struct ProbeFreeStart {
  // The answer has not yet been taken as the file, nor ruled out.
  bool awaiting = false;
  // What was on disk when the request was made, and the first byte it asked for.
  LocalFiles local;
  std::int64_t askedOffset = 0;
  // The answer was the file but asks for another start than the one under way: it served only
  // as the size probe; and then whether the file starts from byte 0 (a resume answered by a part
  // from elsewhere) rather than by the plan.
  bool servedAsProbe = false;
  bool asksFromZero = false;
};

}  // namespace download
