/*
 * Clears one request's answer, counts and checks before the next; lastReport is left as it was.
 */
#include "download/response_record.h"

namespace download {

void ResponseRecord::Reset(RecentSpeed::Clock::time_point now) {
  received = 0;
  total = 0;
  handlePaused = false;
  head.Clear();
  checked = false;
  restartRequested = false;
  writeError = 0;
  speed.Restart(now);
  bodyBytes = 0;
  writtenBack = 0;
}

}  // namespace download
