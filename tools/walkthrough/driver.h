#pragma once
// Walks a purchase through the running client the way a person would — click, wait for the
// page, look — and captures every page as a PNG. Runs on its own thread; every look at or click
// on a control is carried out on the UI thread through the kit's dispatcher.
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>

#include "app/frame_wnd.h"

namespace walkthrough {

struct DriverOptions {
  std::string outDir;           // screenshots and walkthrough.log
  bool fromHistory = false;     // download the first paid order of the history window again
  bool payThroughQrUrl = true;  // open the QR's pay URL (scan, then pay) instead of waiting
  bool pauseAndContinue = true;
  std::chrono::seconds timeout{180};
  // For the benchmarks: a walk that only waits for the product page (watched closely, so the
  // moment it appears is not rounded up to the usual polling step), and one without screenshots,
  // which would otherwise take the UI thread's time.
  bool stopAtProduct = false;
  bool capture = true;
  // Every step by key presses only: Tab to a control, Enter to press it, the arrows in a combo.
  bool keyboardOnly = false;
  // For the benchmark of long orders: once the paid order's download page shows its list (a
  // second later, so that its painting counts), the walk presses "开始下载" and ends a second
  // after that, without waiting for the files.
  bool stopAtList = false;
};

class Driver {
 public:
  Driver(CFrameWnd& frame, DriverOptions options);

  // The whole walk; false (with the reason in the log) when a step did not happen in time.
  bool Run();
  void Log(const std::string& line);
  // When "开始下载" was first pressed (milliseconds since the process started); negative before.
  double DownloadPressedAt() const { return downloadPressedAt_.load(); }
  // When the order was paid (milliseconds since the process started): from then on the client
  // fetches the order's files and builds its download page. Negative before.
  double PaidAt() const { return paidAt_.load(); }
  // When the walk stopped watching (the window's close and teardown follow); negative when it
  // watches to the end.
  double MeasuredUntil() const { return measuredUntil_.load(); }

 private:
  bool Step(const std::string& what, const std::function<bool()>& done,
            std::chrono::milliseconds poll = std::chrono::milliseconds(50));
  bool OnUi(const std::function<void()>& fn);
  int TabOf(std::u16string_view name);
  std::u16string TextOf(std::u16string_view name);
  bool IsVisible(std::u16string_view name);
  void Click(std::u16string_view name);
  // Moves the focus to `name` with Tab alone and presses Enter; false when Tab never reaches it.
  bool TabToAndPress(std::u16string_view name);
  bool TabTo(std::u16string_view name);
  // Another purchasable version, chosen with the arrow keys in its combo.
  bool ChooseVersionByKeys();
  void Capture(const std::string& name);
  bool Pay();
  bool BuyNewOrder();
  bool PickPaidOrderFromHistory();
  bool Download();

  CFrameWnd& frame_;
  DriverOptions options_;
  std::mutex logMutex_;
  std::ofstream log_;
  std::atomic<double> downloadPressedAt_{-1.0};
  std::atomic<double> paidAt_{-1.0};
  std::atomic<double> measuredUntil_{-1.0};
};

}  // namespace walkthrough
