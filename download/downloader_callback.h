#pragma once
// The receiver of everything a CDownloader reports. The download list implements it; the calls
// arrive on pool workers (and on the UI thread for a pause), several at once, so an
// implementation hands only copies of the values on to the UI thread.
#include <cstdint>
#include <string>

class CDownloaderCallback {
 public:
  virtual ~CDownloaderCallback() = default;

  // One raw header line of the file's response, line ending included.
  virtual void OnHeaderLine(int index, std::string line) = 0;
  // A state code of CDownloader (0, 100, 300, 400, 500 or 600), reported right after the change.
  virtual void OnStateChanged(int index, int code) = 0;
  // Figures of the running transfer only (a resumed file starts again from 0): the byte count the
  // server announced for this transfer, the bytes received so far, the remaining time as
  // "hh:mm:ss" (empty while the speed is 0) and the average speed in bytes per second.
  virtual void OnProgress(int index, double announced, double received,
                          std::u16string remainingText, double speed) = 0;
  // A transient failure: the transfer waits before try attempt of attempts, which resumes from the
  // partial file. Reported again when a pause ends during the wait, as the wait starts anew.
  virtual void OnRetryWaiting(int /*index*/, int /*attempt*/, int /*attempts*/) {}
};
