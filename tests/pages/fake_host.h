#pragma once
// A page host without a window: the controls of the program's own "ReleaseDlg.xml", built from
// the skin into a paint manager that belongs to no window, a UI queue that the test's thread
// runs while it waits (the test's thread plays the UI thread), recorded boxes with scripted
// answers, timers that tick while the test waits, and a log of what the pages asked for.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/kit.h"
#include "pages/page_host.h"

namespace pagetest {

// The skin archive the build packs.
std::string SkinArchive();

class FakeHost final : public pages::PageHost {
 public:
  struct BoxRecord {
    std::u16string text;
    std::u16string caption;
    kit::MessageIcon icon = kit::MessageIcon::None;
    kit::MessageButtons buttons = kit::MessageButtons::Ok;
    bool owned = true;  // false: a box owned by no window
    std::u16string detail;
  };

  // The constructing thread is the UI thread.
  FakeHost();
  // Releases every waiting thread.
  ~FakeHost() override;
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  kit::PaintManager& Controls() override { return paint_; }
  void SelectTab(const pages::skin::TabPage& page) override;
  bool SetTimer(std::uint32_t id, std::uint32_t periodMs) override;
  void KillTimer(std::uint32_t id) override;
  bool OnUi(std::function<void()> change) override;
  void Post(std::function<void()> work) override;
  kit::MessageResult Box(std::u16string_view text, std::u16string_view caption,
                         kit::MessageIcon icon, kit::MessageButtons buttons,
                         std::u16string_view detail) override;
  void UnownedBox(std::u16string_view text, std::u16string_view caption,
                  kit::MessageIcon icon) override;
  void CloseWithoutAsking() override;
  void OpenOrderHistory() override;

  // ---- the test's side (UI thread) ----
  // Runs the UI work handed over, and the ticks of running timers, until `done` holds; false
  // when `limit` passes first.
  bool PumpUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds limit = std::chrono::seconds(15));
  void Pump(std::chrono::milliseconds duration);
  // Stops taking UI work, as the window does when its run ends: queued work is dropped and
  // every waiting thread gets "not done".
  void Shutdown();
  // Called on each tick of a running timer, as the window's message dispatch would.
  std::function<void(std::uint32_t id)> onTimer;
  // Called on the UI thread while a box is up, after it has been recorded; the box closes when
  // it returns. A real box runs a nested loop: the hook may pump (PumpUntil) meanwhile.
  std::function<void(const BoxRecord& box)> whileBoxUp;

  void QueueAnswer(kit::MessageResult answer);
  std::vector<BoxRecord> Boxes() const;
  std::size_t BoxCount() const;
  void ClearBoxes();
  // Everything the pages asked of the window, in order: "tab MainTablayout 2", "box 完成",
  // "close", "history", "timer 2100 on", "timer 2100 off".
  std::vector<std::string> Log() const;
  int CountInLog(const std::string& entry) const;
  bool TimerRunning(std::uint32_t id) const;
  // UI work handed over and not yet run (any thread).
  std::size_t QueuedWork() const;

  kit::Control* Find(std::u16string_view name) { return paint_.FindControl(name); }
  std::u16string Text(std::u16string_view name);
  int TabOf(std::u16string_view name);

 private:
  struct Job {
    std::function<void()> fn;
    bool done = false;
    bool ran = false;
  };
  struct Timer {
    std::chrono::milliseconds period;
    std::chrono::steady_clock::time_point due;
  };

  bool OnUiThread() const { return std::this_thread::get_id() == uiThread_; }
  kit::MessageResult RecordBox(BoxRecord box);
  kit::MessageResult ShowBox(BoxRecord box);
  // Runs the oldest queued work; false when there is none.
  bool RunOneJob();
  void Note(std::string entry);
  void RunDueTimers();

  std::thread::id uiThread_;
  kit::PaintManager paint_;
  mutable std::mutex mutex_;
  std::condition_variable jobDone_;
  std::condition_variable jobQueued_;
  std::deque<std::shared_ptr<Job>> jobs_;
  bool shutDown_ = false;
  std::vector<BoxRecord> boxes_;
  std::deque<kit::MessageResult> answers_;
  std::vector<std::string> log_;
  std::map<std::uint32_t, Timer> timers_;  // UI thread only
};

}  // namespace pagetest
