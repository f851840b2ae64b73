/*
 * Walks the client's window through a purchase or an earlier order and on to the download, logging
 * each step and saving pictures. Run picks the route from the options, and the walk alternates
 * between an action, such as Click or Pay, and Step, which polls until the window shows the
 * result. The walk sleeps and waits on its own thread, while controls are read and pressed through
 * OnUi on the UI thread. A failed step returns false up to Run and ends the walk; a full download
 * instead succeeds by the client ending the process.
 */
#include "tools/walkthrough/driver.h"

#include <iostream>
#include <thread>

#include "platform/text.h"
#include "store/request.h"
#include "tools/walkthrough/keyboard.h"
#include "tools/walkthrough/measure.h"

namespace walkthrough {

// The log's path is read from options_, because the parameter has been moved from by then;
// options_ therefore has to be declared before log_.
Driver::Driver(CFrameWnd& frame, DriverOptions options)
    : frame_(frame), options_(std::move(options)), log_(options_.outDir + "/walkthrough.log") {}

// std::endl flushes each line, so the log is complete even when the client ends the process in the
// middle of the walk.
void Driver::Log(const std::string& line) {
  std::lock_guard lock(logMutex_);
  log_ << line << std::endl;
  std::cout << "walkthrough: " << line << std::endl;
}

// Callers pass lambdas that fill their locals by reference and read them right after, so this has
// to block until fn has run. Where the result is ignored, the local's starting value is the answer
// if fn did not run.
bool Driver::OnUi(const std::function<void()>& fn) {
  return kit::UiDispatcher::Instance().Invoke(fn);
}

// Gives -2, which no step waits for, when the tab layout is not found.
int Driver::TabOf(std::u16string_view name) {
  int index = -2;
  OnUi([&] {
    if (auto* tab = frame_.GetPaintManager().Find<kit::TabLayout>(name)) index = tab->GetCurSel();
  });
  return index;
}

std::u16string Driver::TextOf(std::u16string_view name) {
  std::u16string text;
  OnUi([&] {
    if (auto* control = frame_.GetPaintManager().FindControl(name)) text = control->GetText();
  });
  return text;
}

bool Driver::IsVisible(std::u16string_view name) {
  bool visible = true;  // a window that is gone has ended the walk by other means
  OnUi([&] {
    if (auto* control = frame_.GetPaintManager().FindControl(name)) visible = control->IsVisible();
  });
  return visible;
}

// Focus is checked before each press, so the count logged is the number of Tabs sent: a control
// that already has focus gives "Tab x0", one reached by the third press "Tab x3". Check and press
// share one UI call, so no other UI event comes between them.
bool Driver::TabTo(std::u16string_view name) {
  // Far more stops than any page has: reaching none of them means Tab cannot get there.
  for (int presses = 0; presses < 60; ++presses) {
    bool there = false;
    bool pressed = false;
    OnUi([&] {
      if (FocusedName(frame_) == name) {
        there = true;
        return;
      }
      pressed = PressKey(frame_, Press::Tab);
    });
    if (there) {
      Log("Tab x" + std::to_string(presses) + " reaches " + platform::ToUtf8(name));
      return true;
    }
    if (!pressed) break;
  }
  Log("FAILED: Tab does not reach " + platform::ToUtf8(name));
  return false;
}

bool Driver::TabToAndPress(std::u16string_view name) {
  if (!TabTo(name)) return false;
  bool used = false;
  // The UI thread ran on after TabTo returned, so focus is checked again in the same call that
  // presses Enter.
  OnUi([&] { used = FocusedName(frame_) == name && PressKey(frame_, Press::Enter); });
  Log((used ? "Enter on " : "FAILED: Enter not taken by ") + platform::ToUtf8(name));
  return used;
}

bool Driver::ChooseVersionByKeys() {
  if (!TabTo(u"Version")) return false;
  const std::u16string before = TextOf(u"Version");
  OnUi([&] { PressKey(frame_, Press::Down); });
  const std::u16string after = TextOf(u"Version");
  Log("Down in the version combo: " + platform::ToUtf8(before) + " -> " + platform::ToUtf8(after));
  return after != before;
}

// Reports no failure to the caller: a missing control or a refused key shows up when the Step that
// follows times out.
void Driver::Click(std::u16string_view name) {
  if (options_.keyboardOnly) {
    TabToAndPress(name);
    return;
  }
  Log("click " + platform::ToUtf8(name));
  OnUi([&] {
    kit::PaintManager& paint = frame_.GetPaintManager();
    if (kit::Control* control = paint.FindControl(name))
      paint.SendNotify(control, kit::kNotifyClick);
  });
}

void Driver::Capture(const std::string& name) {
  if (!options_.capture) return;
  const std::string path = options_.outDir + "/" + name + ".png";
  bool saved = false;
  OnUi([&] { saved = frame_.RenderToPng(path); });
  Log((saved ? "captured " : "could not capture ") + path);
}

// The condition is tested before the deadline, so one that already holds passes at once. A UI that
// has shut down ends the wait early, since nothing could change any more.
bool Driver::Step(const std::string& what, const std::function<bool()>& done,
                  std::chrono::milliseconds poll) {
  const auto deadline = std::chrono::steady_clock::now() + options_.timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline || kit::UiDispatcher::Instance().IsShutDown()) {
      Log("FAILED waiting for: " + what);
      return false;
    }
    std::this_thread::sleep_for(poll);
  }
  Log("ok: " + what);
  return true;
}

// Plays the phone: opening the pay page counts as the scan, and the POST to the same path pays.
// The order must already exist, so BuyNewOrder calls this only once the QR code is shown.
bool Driver::Pay() {
  const std::string orderSn = frame_.State().OrderSn();
  const store::RequestFrame& frame = frame_.RequestFrame();
  const std::string payUrl = frame.baseUrl + "/pay/" + orderSn;
  Log("scanning " + payUrl);
  if (store::FetchAbsoluteUrl(frame, payUrl).status != 200) return false;
  if (!Step("the scan is shown", [&] { return TextOf(u"PayStatus") == u"扫码成功，请支付！"; }))
    return false;
  Capture("4-payment-scanned");
  store::StoreRequest pay;
  pay.method = store::Method::Post;
  pay.path = "/pay/" + orderSn;
  // Taken before the request, so a time measured from here includes the store's handling of the
  // payment.
  paidAt_ = MillisecondsSinceProcessStart();
  return store::SendStoreRequest(frame, pay).status == 200;
}

bool Driver::BuyNewOrder() {
  Click(u"ToAlipay");
  if (!Step("the QR code is shown",
            [&] { return TabOf(u"QRTablayout") == 1 && TabOf(u"MainTablayout") == 1; }))
    return false;
  Capture("3-payment-qrcode");
  // Without this option the payment has to come from elsewhere, within the timeout of the Step
  // below.
  if (options_.payThroughQrUrl && !Pay()) {
    Log("FAILED paying through the QR's URL");
    return false;
  }
  return Step("the download page after payment",
              [&] { return TabOf(u"MainTablayout") == 2 && TabOf(u"DownTablayout") == 1; });
}

bool Driver::PickPaidOrderFromHistory() {
  if (!Step("the order history window", [&] { return frame_.HistoryWindow() != nullptr; }))
    return false;
  // The wait above ends as soon as the window exists; the pause leaves time for its rows, which
  // are read only once.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  bool clicked = false;
  OnUi([&] {
    kit::WindowImplBase* history = frame_.HistoryWindow();
    if (history == nullptr) return;
    history->RenderToPng(options_.outDir + "/3-history.png");
    kit::PaintManager& paint = history->GetPaintManager();
    // Rows are looked up as item_0, item_1 and so on, and the first missing name ends the search.
    // With "去支付" on item_0 and "去下载" on item_1, item_1 is clicked.
    for (int i = 0; i < 100 && !clicked; ++i) {
      kit::Control* handle = paint.FindControl(u"item_" + platform::FromUtf8(std::to_string(i)));
      if (handle == nullptr) break;
      if (handle->GetText() == u"去下载") {
        paint.SendNotify(handle, kit::kNotifyClick);
        clicked = true;
      }
    }
  });
  Log(clicked ? "picked the paid order in the history" : "FAILED: no paid order in the history");
  if (!clicked) return false;
  return Step("the download page of the earlier order",
              [&] { return TabOf(u"MainTablayout") == 2 && TabOf(u"DownTablayout") == 1; });
}

bool Driver::Download() {
  Capture("5-download-list");
  if (options_.stopAtList) {
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the page's painting counts too
    int rows = -1;
    OnUi([&] {
      if (auto* list = frame_.GetPaintManager().Find<kit::List>(u"Orders")) rows = list->GetCount();
    });
    std::cout << "list-rows " << rows << std::endl;
    Log("the download list shows " + std::to_string(rows) + " rows");
    // -1 means the list control was not found; an empty list gives 0 and goes on.
    if (rows < 0) return false;
    // Starting a long list is the other moment its length could stall the UI thread: the walk
    // presses "开始下载" and watches a second of the downloads before it ends.
    downloadPressedAt_ = MillisecondsSinceProcessStart();
    Click(u"ToDownload");
    if (!Step("the list started", [&] { return TextOf(u"ToDownload") == u"暂停下载"; }))
      return false;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    measuredUntil_ = MillisecondsSinceProcessStart();  // the close's teardown is not counted
    return true;
  }
  downloadPressedAt_ = MillisecondsSinceProcessStart();
  Click(u"ToDownload");
  if (options_.pauseAndContinue) {
    // The files must take longer than this to arrive, or there is no running download left to
    // pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    Capture("6-download-progress");
    Click(u"ToDownload");
    if (!Step("the pause", [&] { return TextOf(u"ToDownload") == u"开始下载"; })) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    Capture("7-download-paused");
    Click(u"ToDownload");
  }
  // The end of all files hides the button; when every file arrived, the client then ends the
  // process itself (see main.cpp) right after its box. Still waiting here some seconds later
  // means it ended with the box of files that failed, and the walk failed.
  if (!Step("the end of all files", [&] { return !IsVisible(u"ToDownload"); })) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline &&
         !kit::UiDispatcher::Instance().IsShutDown()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Reached after ten seconds or once the UI has shut down. Both count as failure, because a
  // successful walk never gets past the loop.
  Log("FAILED: the client did not end itself after the end of all files");
  return false;
}

bool Driver::Run() {
  Log("started");
  if (options_.stopAtProduct) {
    // The short poll keeps the logged moment within a few milliseconds of the page appearing.
    return Step(
        "the product page", [&] { return TabOf(u"MainTablayout") == 0; },
        std::chrono::milliseconds(2));
  }
  // The loading page is captured by main.cpp before the first event runs (see there).
  if (!options_.fromHistory) {
    if (!Step("the product page", [&] { return TabOf(u"MainTablayout") == 0; })) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Capture("2-product");
    // A returning user sees the history window first; this walk buys anew.
    OnUi([&] {
      if (kit::WindowImplBase* history = frame_.HistoryWindow()) history->Close();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (options_.keyboardOnly && !ChooseVersionByKeys()) {
      Log("FAILED: the arrow keys did not change the version");
      return false;
    }
    if (!BuyNewOrder()) return false;
  } else if (!PickPaidOrderFromHistory()) {
    return false;
  }
  return Download();
}

}  // namespace walkthrough
