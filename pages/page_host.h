#pragma once
// What a page of the main window needs of the window that shows it, and nothing more: its
// controls, the hand-off to the UI thread, message boxes it owns, tab selection, window timers,
// the close after a fatal box and the order history window. The program's main window
// implements it; the page tests implement it without a window.
//
// Threads: Controls, SelectTab, SetTimer and KillTimer are UI thread only. OnUi, Post, Box,
// CloseWithoutAsking and OpenOrderHistory may be called on any thread.
#include <cstdint>
#include <functional>
#include <string_view>

#include "kit/message_box.h"
#include "kit/paint_manager.h"
#include "pages/skin_names.h"

namespace pages {

class PageHost {
 public:
  virtual ~PageHost() = default;

  // ---- UI thread ----
  // The window's controls: lookup by name, rows built from the skin's layouts, the image cache.
  virtual kit::PaintManager& Controls() = 0;
  // Selects item `page.index` of the tab layout `page.layout`; a missing layout changes nothing.
  virtual void SelectTab(const skin::TabPage& page) = 0;
  // A window timer: each tick reaches the page through the window's message dispatch. False
  // when the window does not exist.
  virtual bool SetTimer(std::uint32_t id, std::uint32_t periodMs) = 0;
  virtual void KillTimer(std::uint32_t id) = 0;

  // ---- any thread ----
  // Runs `change` on the UI thread and waits for it (on the UI thread: at once). False when it
  // was not done: the window's run has ended, so a waiting thread is never left hanging.
  virtual bool OnUi(std::function<void()> change) = 0;
  // Queues `work` for the UI thread without waiting; one thread's posts keep their order.
  virtual void Post(std::function<void()> work) = 0;
  // A message box owned by the window, shown on the UI thread; the caller waits for the answer.
  // Once the window's run has ended the box is not shown: No for Yes/No, else Ok.
  // `detail`: a second paragraph under the text (what confirming does).
  virtual kit::MessageResult Box(std::u16string_view text, std::u16string_view caption,
                                 kit::MessageIcon icon,
                                 kit::MessageButtons buttons = kit::MessageButtons::Ok,
                                 std::u16string_view detail = {}) = 0;
  // A message box owned by no window: the window stays usable while it is up (a transfer's
  // box). Shown on the UI thread; the caller waits for it to close.
  virtual void UnownedBox(std::u16string_view text, std::u16string_view caption,
                          kit::MessageIcon icon) = 0;
  // Ends the window's run without asking the user (after a fatal box has been dismissed).
  virtual void CloseWithoutAsking() = 0;
  // Queues the opening of the order history window (owned by the main window, run modally) on
  // the UI thread; the caller does not wait for it.
  virtual void OpenOrderHistory() = 0;

  // Convenience on the UI thread: the named control of the given kind, or null.
  template <typename T>
  T* Find(std::u16string_view name) {
    return Controls().Find<T>(name);
  }
  // The named control's text and enabling; a missing control is skipped.
  void SetControlText(std::u16string_view name, std::u16string text);
  void SetControlEnabled(std::u16string_view name, bool enabled);
};

}  // namespace pages
