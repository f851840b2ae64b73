// The system's boxes and the folder dialog as the kit shows them on Windows, looked at from inside
// their own loops by thread timers: a box as wide as its caption needs, a box owned by no window
// that leaves the program's window usable and ends with that window's run, and the folder dialog
// opening at the folder it is given (a Chinese name with a space in it).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "recording_window.h"
#include "utf.h"
#include "win32_test_support.h"

#include <commctrl.h>

namespace {

using win32test::HandleOf;

std::wstring W(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

// A timer of the UI thread, delivered by whichever loop runs then (the box's own included), until
// its work says it is done or its deadline passes.
class ThreadTimer {
 public:
  // `work` returns true when it needs no further calls.
  ThreadTimer(int everyMs, std::function<bool()> work)
      : id_(SetTimer(nullptr, 0, everyMs, &ThreadTimer::Fire)) {
    Works()[id_] = std::move(work);
  }
  ~ThreadTimer() { Stop(); }
  ThreadTimer(const ThreadTimer&) = delete;
  ThreadTimer& operator=(const ThreadTimer&) = delete;

 private:
  static std::map<UINT_PTR, std::function<bool()>>& Works() {
    static std::map<UINT_PTR, std::function<bool()>> works;
    return works;
  }
  static void CALLBACK Fire(HWND, UINT, UINT_PTR id, DWORD) {
    auto found = Works().find(id);
    // The work may run a loop of its own (a box) that delivers this timer again: not into it.
    if (found == Works().end() || Running().count(id) > 0) return;
    std::function<bool()> work = found->second;
    Running().insert(id);
    const bool done = work();
    Running().erase(id);
    if (done && Works().erase(id) > 0) KillTimer(nullptr, id);
  }
  static std::set<UINT_PTR>& Running() {
    static std::set<UINT_PTR> running;
    return running;
  }
  void Stop() {
    if (Works().erase(id_) > 0) KillTimer(nullptr, id_);
  }

  UINT_PTR id_;
};

// Answers every dialog this thread shows with `command`, so that a failed test does not leave a
// box waiting for ever.
BOOL CALLBACK AnswerDialog(HWND hwnd, LPARAM command) {
  wchar_t className[16]{};
  GetClassNameW(hwnd, className, 16);
  if (std::wstring(className) == L"#32770")
    PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), BN_CLICKED), 0);
  return TRUE;
}
void AnswerEveryDialog(int command) {
  EnumThreadWindows(GetCurrentThreadId(), AnswerDialog, command);
}

class Deadline {
 public:
  explicit Deadline(std::chrono::seconds within)
      : end_(std::chrono::steady_clock::now() + within) {}
  bool Passed() const { return std::chrono::steady_clock::now() > end_; }

 private:
  std::chrono::steady_clock::time_point end_;
};

// The width of `text` in the font the system draws captions in.
int CaptionTextWidth(const std::wstring& text) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) return 0;
  HFONT font = CreateFontIndirectW(&metrics.lfCaptionFont);
  HDC dc = GetDC(nullptr);
  const HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  return size.cx;
}

// A short text under a long caption: the system sizes a box to its text, and the title bar then
// showed "发…".
TEST(Win32Boxes, ABoxIsAsWideAsItsCaptionNeeds) {
  const std::u16string caption = u"发生错误，错误代码：403，请联系客服";
  int boxWidth = 0;
  const Deadline deadline(std::chrono::seconds(20));
  const ThreadTimer look(50, [&] {
    const HWND box = FindWindowW(L"#32770", W(caption).c_str());
    if (box == nullptr && !deadline.Passed()) return false;
    RECT rect{};
    if (box != nullptr && GetWindowRect(box, &rect)) boxWidth = rect.right - rect.left;
    AnswerEveryDialog(IDOK);
    return true;
  });
  kit::MessageBox(nullptr, u"403", caption, kit::MessageIcon::Error);
  ASSERT_GT(boxWidth, 0) << "no box with the caption came up";
  const int needed =
      CaptionTextWidth(W(caption)) + GetSystemMetrics(SM_CXSMICON) + GetSystemMetrics(SM_CXSIZE);
  EXPECT_GE(boxWidth, needed);
}

// A transfer's box has no owner: while it is up the window stays enabled (pause, continue and
// close work), and closing the window ends the box with the window's run instead of leaving the
// program waiting for an answer nobody can see.
TEST(Win32Boxes, ABoxOwnedByNoWindowLeavesTheWindowUsableAndEndsWithItsRun) {
  kittest::RecordingWindow owner(u"ReleaseDlg.xml");
  ASSERT_TRUE(owner.Create(nullptr, u"Downloader"));
  owner.ShowWindow(true);
  const std::u16string caption = u"获取文件大小失败";
  bool boxReturned = false;
  bool boxSeen = false;
  bool ownerEnabled = false;
  kit::MessageResult answer = kit::MessageResult::Yes;
  const ThreadTimer showBox(10, [&] {
    answer = kit::MessageBox(nullptr, u"获取文件大小失败，请联系客服！", caption,
                             kit::MessageIcon::Error, kit::MessageButtons::YesNo);
    boxReturned = true;
    return true;
  });
  const Deadline deadline(std::chrono::seconds(20));
  const ThreadTimer look(50, [&] {
    const HWND box = FindWindowW(L"#32770", W(caption).c_str());
    if (box == nullptr && !deadline.Passed()) return false;
    boxSeen = box != nullptr && IsWindowVisible(box);
    ownerEnabled = IsWindowEnabled(HandleOf(owner)) != FALSE;
    owner.Close();
    return true;
  });
  owner.ShowModal();
  EXPECT_TRUE(boxSeen) << "no box with the caption came up";
  EXPECT_TRUE(ownerEnabled) << "the box blocked its window";
  EXPECT_TRUE(boxReturned) << "the box outlived the window's run";
  EXPECT_EQ(answer, kit::MessageResult::No) << "the box's end must count as its cancel button";
  if (!boxReturned) AnswerEveryDialog(IDNO);
}

// Escape answers a box as its cancel button, as the user expects of every box: OK for an OK box
// and No for a Yes/No box (the system's own Yes/No box has no Cancel button and ignores Escape).
TEST(Win32Boxes, EscapeAnswersABoxAsItsCancelButton) {
  struct Case {
    const char16_t* caption;
    kit::MessageButtons buttons;
    kit::MessageResult expected;
  };
  const Case cases[] = {
      {u"下载完成", kit::MessageButtons::Ok, kit::MessageResult::Ok},
      {u"确定要退出下载吗", kit::MessageButtons::YesNo, kit::MessageResult::No},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kit::detail::Utf16ToUtf8(c.caption));
    bool pressed = false;
    bool leftUp = false;  // the box was still up long after Escape, and was answered Yes/OK
    const Deadline seen(std::chrono::seconds(20));
    std::optional<Deadline> closed;
    const ThreadTimer escape(50, [&] {
      const HWND box = FindWindowW(L"#32770", W(c.caption).c_str());
      if (box == nullptr) return seen.Passed();
      if (!pressed) {
        // The key goes where the user's would: the box's focused button.
        const HWND focus = GetFocus();
        const HWND target = focus != nullptr && IsChild(box, focus) ? focus : box;
        PostMessageW(target, WM_KEYDOWN, VK_ESCAPE, 1);
        PostMessageW(target, WM_KEYUP, VK_ESCAPE, 0xC0000001);
        pressed = true;
        closed.emplace(std::chrono::seconds(5));
        return false;
      }
      if (!closed->Passed()) return false;
      leftUp = true;
      AnswerEveryDialog(c.buttons == kit::MessageButtons::YesNo ? IDYES : IDOK);
      return true;
    });
    const kit::MessageResult answer =
        kit::MessageBox(nullptr, u"按 Esc 键", c.caption, kit::MessageIcon::Question, c.buttons);
    EXPECT_TRUE(pressed) << "no box with the caption came up";
    EXPECT_FALSE(leftUp) << "Escape left the box up";
    EXPECT_EQ(answer, c.expected);
  }
}

// The names a dialog's folder views list.
BOOL CALLBACK CollectListed(HWND child, LPARAM into) {
  wchar_t className[64]{};
  GetClassNameW(child, className, 64);
  if (std::wstring(className) != L"SysListView32") return TRUE;
  auto* names = reinterpret_cast<std::vector<std::wstring>*>(into);
  const int count = static_cast<int>(SendMessageW(child, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    wchar_t text[MAX_PATH]{};
    LVITEMW item{};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = MAX_PATH;
    SendMessageW(child, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
    names->push_back(text);
  }
  return TRUE;
}

// The folder dialog opens at the folder it is given: it lists what that folder holds (a folder
// dialog lists folders), here one folder with a Chinese name found nowhere else.
TEST(Win32Boxes, TheFolderDialogOpensAtTheGivenFolder) {
  const std::filesystem::path start =
      std::filesystem::temp_directory_path() / std::filesystem::path(L"tarnwick 文件夹 测试");
  const std::wstring marker = L"只在这里 标记";
  std::filesystem::create_directories(start / marker);
  const std::u16string title = u"请选择您的配置存放文件夹:";
  std::vector<std::wstring> listed;
  bool markerListed = false;
  bool dialogSeen = false;
  const Deadline deadline(std::chrono::seconds(30));
  const ThreadTimer look(200, [&] {
    const HWND dialog = FindWindowW(nullptr, W(title).c_str());
    if (dialog == nullptr) return deadline.Passed();
    dialogSeen = true;
    listed.clear();
    EnumChildWindows(dialog, CollectListed, reinterpret_cast<LPARAM>(&listed));
    for (const std::wstring& name : listed) markerListed = markerListed || name == marker;
    if (!markerListed && !deadline.Passed()) return false;
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return true;
  });
  const auto chosen = kit::BrowseForFolder(nullptr, title, start.u16string());
  EXPECT_FALSE(chosen.has_value()) << "cancelled, the dialog answers nothing";
  ASSERT_TRUE(dialogSeen) << "no folder dialog with the title came up";
  std::string seen;
  for (const std::wstring& name : listed) seen += std::filesystem::path(name).string() + "\n";
  EXPECT_TRUE(markerListed) << "the dialog listed:\n" << seen;
  std::error_code error;
  std::filesystem::remove_all(start, error);
}

}  // namespace
