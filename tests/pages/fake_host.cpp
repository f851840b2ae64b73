/*
 * Plays the page host on the test's own thread: other threads hand closures to OnUi or Post, and
 * these run when that thread pumps or makes an OnUi call itself. One mutex guards the queue, the
 * recorded boxes, the scripted answers and the log, while the timers have no lock and belong to
 * the UI thread. Boxes go through OnUi, are recorded and answered there, and then reach the
 * whileBoxUp hook. Shutdown drops what is queued and wakes the threads blocked on it.
 */
#include "tests/pages/fake_host.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/text.h"

namespace pagetest {

std::string SkinArchive() {
  std::ifstream in(TARNWICK_SKIN_ZIP, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Create needs the skin that main installs first. A failed build throws with the builder's error,
// so the tests never start on a null root.
FakeHost::FakeHost() : uiThread_(std::this_thread::get_id()), paint_(nullptr) {
  kit::DialogBuilder builder;
  std::unique_ptr<kit::Control> root = builder.Create(u"ReleaseDlg.xml", paint_);
  if (root == nullptr) {
    throw std::runtime_error("ReleaseDlg.xml could not be built: " + builder.LastError());
  }
  paint_.AttachRoot(std::move(root));
}

FakeHost::~FakeHost() { Shutdown(); }

void FakeHost::SelectTab(const pages::skin::TabPage& page) {
  Note("tab " + platform::ToUtf8(std::u16string(page.layout)) + " " + std::to_string(page.index));
  if (auto* tab = paint_.Find<kit::TabLayout>(page.layout)) {
    tab->SelectItem(page.index);
  }
}

bool FakeHost::SetTimer(std::uint32_t id, std::uint32_t periodMs) {
  Note("timer " + std::to_string(id) + " on");
  const std::chrono::milliseconds period(periodMs);
  // Setting a running id again replaces its period and starts the wait afresh.
  timers_[id] = {period, std::chrono::steady_clock::now() + period};
  return true;
}

void FakeHost::KillTimer(std::uint32_t id) {
  Note("timer " + std::to_string(id) + " off");
  timers_.erase(id);
}

bool FakeHost::OnUi(std::function<void()> change) {
  if (OnUiThread()) {
    // As the kit's dispatcher does: work queued earlier runs first, so the order stays the
    // posting order.
    while (RunOneJob()) {
    }
    change();
    return true;
  }
  // The waiter and the queue share the job, so it outlives whichever lets go first: RunOneJob
  // still writes its flags after a shutdown has sent the waiter home.
  auto job = std::make_shared<Job>();
  job->fn = std::move(change);
  std::unique_lock lock(mutex_);
  if (shutDown_) return false;
  jobs_.push_back(job);
  jobQueued_.notify_all();
  jobDone_.wait(lock, [&] { return job->done || shutDown_; });
  return job->ran;
}

void FakeHost::Post(std::function<void()> work) {
  auto job = std::make_shared<Job>();
  job->fn = std::move(work);
  std::lock_guard lock(mutex_);
  if (shutDown_) return;
  jobs_.push_back(std::move(job));
  jobQueued_.notify_all();
}

kit::MessageResult FakeHost::Box(std::u16string_view text, std::u16string_view caption,
                                 kit::MessageIcon icon, kit::MessageButtons buttons,
                                 std::u16string_view detail) {
  // As the kit does: a box asked for on another thread is shown by the UI thread.
  BoxRecord box{std::u16string(text),  std::u16string(caption), icon, buttons, true,
                std::u16string(detail)};
  // Preset because Shutdown may drop the job before ShowBox runs; the caller then still gets No
  // for a YesNo box and Ok for the others.
  kit::MessageResult answer =
      buttons == kit::MessageButtons::YesNo ? kit::MessageResult::No : kit::MessageResult::Ok;
  OnUi([&] { answer = ShowBox(std::move(box)); });
  return answer;
}

void FakeHost::UnownedBox(std::u16string_view text, std::u16string_view caption,
                          kit::MessageIcon icon) {
  BoxRecord box{
      std::u16string(text), std::u16string(caption), icon, kit::MessageButtons::Ok, false, {}};
  OnUi([&] { ShowBox(std::move(box)); });
}

kit::MessageResult FakeHost::ShowBox(BoxRecord box) {
  // Copied because RecordBox moves the original into boxes_. The hook runs after RecordBox has
  // released the mutex, so it can read Boxes or pump; an answer it queues goes to the next box.
  const BoxRecord shown = box;
  const kit::MessageResult answer = RecordBox(std::move(box));
  if (whileBoxUp) whileBoxUp(shown);
  return answer;
}

kit::MessageResult FakeHost::RecordBox(BoxRecord box) {
  std::lock_guard lock(mutex_);
  log_.push_back("box " + platform::ToUtf8(box.caption));
  kit::MessageResult answer =
      box.buttons == kit::MessageButtons::YesNo ? kit::MessageResult::No : kit::MessageResult::Ok;
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  }
  boxes_.push_back(std::move(box));
  return answer;
}

void FakeHost::CloseWithoutAsking() { Note("close"); }

void FakeHost::OpenOrderHistory() { Note("history"); }

bool FakeHost::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the deadline, so one that already holds succeeds even with a
  // zero limit.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    {
      std::unique_lock lock(mutex_);
      // Wakes for new work, and at least every 5 ms for the timers and the condition.
      jobQueued_.wait_for(lock, std::chrono::milliseconds(5), [&] { return !jobs_.empty(); });
    }
    RunOneJob();
    RunDueTimers();
  }
  return true;
}

bool FakeHost::RunOneJob() {
  std::shared_ptr<Job> job;
  {
    std::lock_guard lock(mutex_);
    if (jobs_.empty()) return false;
    job = jobs_.front();
    // Taken off the queue before it runs, and run without the lock: a job may post, log or pump in
    // a nested loop without blocking itself or being run twice.
    jobs_.pop_front();
  }
  job->fn();
  std::lock_guard lock(mutex_);
  job->ran = true;
  job->done = true;
  jobDone_.notify_all();
  return true;
}

void FakeHost::Pump(std::chrono::milliseconds duration) {
  PumpUntil([] { return false; }, duration);
}

void FakeHost::RunDueTimers() {
  const auto now = std::chrono::steady_clock::now();
  std::vector<std::uint32_t> due;
  for (auto& [id, timer] : timers_) {
    if (timer.due <= now) {
      // Counted from now, so missed ticks are not made up: a 10 ms timer looked at 35 ms late
      // ticks once.
      timer.due = now + timer.period;
      due.push_back(id);
    }
  }
  // The ids were collected first because onTimer may set or kill timers, which would upset a loop
  // over the map itself.
  for (std::uint32_t id : due) {
    // A tick may kill a timer, this one included.
    if (onTimer && timers_.count(id) != 0) onTimer(id);
  }
}

void FakeHost::Shutdown() {
  std::lock_guard lock(mutex_);
  shutDown_ = true;
  jobs_.clear();
  jobDone_.notify_all();
}

void FakeHost::QueueAnswer(kit::MessageResult answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(answer);
}

std::vector<FakeHost::BoxRecord> FakeHost::Boxes() const {
  std::lock_guard lock(mutex_);
  return boxes_;
}

std::size_t FakeHost::BoxCount() const {
  std::lock_guard lock(mutex_);
  return boxes_.size();
}

void FakeHost::ClearBoxes() {
  std::lock_guard lock(mutex_);
  boxes_.clear();
}

std::vector<std::string> FakeHost::Log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

int FakeHost::CountInLog(const std::string& entry) const {
  std::lock_guard lock(mutex_);
  int count = 0;
  for (const std::string& line : log_) count += line == entry ? 1 : 0;
  return count;
}

bool FakeHost::TimerRunning(std::uint32_t id) const { return timers_.count(id) != 0; }

std::size_t FakeHost::QueuedWork() const {
  std::lock_guard lock(mutex_);
  return jobs_.size();
}

void FakeHost::Note(std::string entry) {
  std::lock_guard lock(mutex_);
  log_.push_back(std::move(entry));
}

std::u16string FakeHost::Text(std::u16string_view name) {
  kit::Control* control = Find(name);
  // A missing control yields a marker text, so a comparison fails readably instead of
  // dereferencing null.
  return control != nullptr ? control->GetText() : u"<missing>";
}

int FakeHost::TabOf(std::u16string_view name) {
  auto* tab = paint_.Find<kit::TabLayout>(name);
  return tab != nullptr ? tab->GetCurSel() : -2;
}

}  // namespace pagetest
