#pragma once
// The product page and the fetch that fills it: the product asked from the store once (up to
// five tries with growing pauses, all within the loading page's minute), the page filled and shown,
// refusals and failures reported before the window closes; the version and plugin choice with its
// price, and the picture carousel.
//
// Threads: FetchProduct runs on the product-fetch thread that StartFetch starts and JoinFetch
// joins; AbandonFetch on any thread; everything else runs on the UI thread.
#include <cstdint>
#include <thread>

#include "pages/page_context.h"

namespace pages {

// The carousel's timer, and how long each picture stays.
inline constexpr std::uint32_t kSlideTimer = 2019;
inline constexpr std::uint32_t kSlideIntervalMs = 3000;

class ProductPage {
 public:
  // Computes the fingerprint's checksum, which the product reply's `verify` must match.
  explicit ProductPage(PageContext context);
  // Joins the fetch thread.
  ~ProductPage();
  ProductPage(const ProductPage&) = delete;
  ProductPage& operator=(const ProductPage&) = delete;

  void StartFetch();
  // Waits for the fetch thread; the window has set closing and cancelled the request first.
  void JoinFetch();
  // The fetch thread's body.
  void FetchProduct();
  // Ends the fetch without a word: its try in flight is cancelled and no other begins. The
  // loading page calls it when it has reported the failure itself, the window when it closes.
  void AbandonFetch();

  // Fills the page from the product document.
  void FillProductPage();
  // Re-reads the version and plugin choice into the current order and shows its price.
  void ReadSelection();
  // The carousel's tick: the next picture.
  void OnSlideTimer();
  // Stops the carousel (the window's teardown).
  void StopSlides();

 private:
  PageContext ctx_;
  std::uint32_t fingerprintChecksum_ = 0;
  store::CancelToken fetchCancel_;
  std::thread fetchThread_;
  bool slideTimerStarted_ = false;  // UI thread
};

}  // namespace pages
