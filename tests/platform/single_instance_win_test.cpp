// One running copy per user on Windows: the first start holds the session's mutex, a later start
// finds the first copy's window and brings it back from the task bar, and a copy that is gone
// (closed or crashed: the system closes its handles) stops nobody. The settings the program
// remembers between runs live in the user's roaming application data.
#include <windows.h>

#include <gtest/gtest.h>
#include <shlobj.h>

#include <chrono>
#include <string>

#include "platform/single_instance.h"
#include "platform/text.h"
#include "platform/user_folders.h"

namespace {

using std::chrono::milliseconds;

// A top-level window of the first copy's class and title, as the main window is made.
class FirstCopysWindow {
 public:
  FirstCopysWindow(const wchar_t* windowClass, const wchar_t* title) : class_(windowClass) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = windowClass;
    RegisterClassW(&wc);
    window_ = CreateWindowExW(0, windowClass, title, WS_OVERLAPPEDWINDOW, 100, 100, 320, 240,
                              nullptr, nullptr, wc.hInstance, nullptr);
  }
  ~FirstCopysWindow() {
    if (window_) DestroyWindow(window_);
    UnregisterClassW(class_, GetModuleHandleW(nullptr));
  }
  FirstCopysWindow(const FirstCopysWindow&) = delete;
  FirstCopysWindow& operator=(const FirstCopysWindow&) = delete;
  HWND Handle() const { return window_; }

 private:
  const wchar_t* class_;
  HWND window_ = nullptr;
};

platform::SingleInstance::Names NamesFor(const std::u16string& windowClass,
                                         const std::u16string& title) {
  // A name of the test's own, so a copy of the program running on the same desktop is not met.
  return {"tarnwick-test-" + std::to_string(GetCurrentProcessId()), windowClass, title};
}

TEST(SingleInstanceWin, ALaterStartRaisesTheFirstWindowAndAGoneCopyStopsNobody) {
  const std::u16string windowClass = u"TarnwickTestMain";
  const std::u16string title = u"Tarnwick 游戏下载器 test";
  FirstCopysWindow window(reinterpret_cast<const wchar_t*>(windowClass.c_str()),
                          reinterpret_cast<const wchar_t*>(title.c_str()));
  ASSERT_NE(window.Handle(), nullptr);
  ShowWindow(window.Handle(), SW_SHOWMINIMIZED);
  ASSERT_TRUE(IsIconic(window.Handle()));

  {
    platform::SingleInstance first(NamesFor(windowClass, title));
    ASSERT_TRUE(first.IsFirst());
    EXPECT_FALSE(first.AskFirstToShow(milliseconds(50))) << "the first copy asks nobody";

    platform::SingleInstance later(NamesFor(windowClass, title));
    EXPECT_FALSE(later.IsFirst());
    ASSERT_TRUE(later.AskFirstToShow(milliseconds(5000))) << "the first copy's window not found";
    EXPECT_FALSE(IsIconic(window.Handle())) << "the first window stays on the task bar";
    EXPECT_TRUE(IsWindowVisible(window.Handle()));

    // A first copy that holds the claim but has no window (yet, or any more): the later start
    // gives up at its deadline instead of waiting for ever.
    platform::SingleInstance windowless(NamesFor(u"TarnwickNoSuchClass", title));
    EXPECT_FALSE(windowless.IsFirst());
    EXPECT_FALSE(windowless.AskFirstToShow(milliseconds(200)));
  }
  // Every copy gone: the next start is the first again.
  platform::SingleInstance next(NamesFor(windowClass, title));
  EXPECT_TRUE(next.IsFirst());
}

TEST(UserFoldersWin, TheSettingsFolderIsTarnwickInTheRoamingApplicationData) {
  PWSTR roaming = nullptr;
  ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &roaming)));
  const std::string expected =
      platform::ToUtf8(reinterpret_cast<const char16_t*>(roaming)) + "\\Tarnwick";
  CoTaskMemFree(roaming);
  // Paths travel as UTF-8 on every system.
  EXPECT_EQ(platform::UserSettingsFolder(), expected);
}

}  // namespace
