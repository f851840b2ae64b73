#include "win32_backend.h"

#include <algorithm>

#include "win32_canvas.h"
#include "win32_graphics.h"
#include "win32_message_box.h"
#include "win32_text.h"
#include "win32_window.h"

namespace kit::detail {
namespace {

constexpr wchar_t kHelperClass[] = L"TarnwickKitHelper";
// A wake-up of the UI thread, posted to a waker's message-only window.
constexpr UINT kWakeMessage = WM_APP + 10;
// Asks a helper window to destroy itself (its owner went on another thread).
constexpr UINT kDestroyMessage = WM_APP + 11;

// What a message-only helper window calls on its trigger message. Owned by the window: Win32
// keeps one pointer per window, and the state goes with WM_NCDESTROY.
struct HelperState {
  UINT trigger;
  std::function<void()> onTrigger;
};

LRESULT CALLBACK HelperProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<HelperState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (state && message == state->trigger) {
    // A copy: the call may release the last owner and so destroy this window and its state.
    std::function<void()> call = state->onTrigger;
    if (call) call();
    return 0;
  }
  if (message == kDestroyMessage) {
    DestroyWindow(hwnd);
    return 0;
  }
  if (message == WM_NCDESTROY && state) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    delete state;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND CreateHelper(UINT trigger, std::function<void()> onTrigger) {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = HelperProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kHelperClass;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  if (!registered) return nullptr;
  HWND hwnd = CreateWindowExW(0, kHelperClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  if (!hwnd) return nullptr;
  SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                    reinterpret_cast<LONG_PTR>(new HelperState{trigger, std::move(onTrigger)}));
  return hwnd;
}

// Destroys a helper window from any thread: directly on its own, by a message elsewhere.
void DestroyHelper(HWND hwnd) {
  if (!hwnd) return;
  if (GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId())
    DestroyWindow(hwnd);
  else
    PostMessageW(hwnd, kDestroyMessage, 0, 0);
}

// One posted message per Wake; the inbox keeps at most one in flight, so a burst of work from
// other threads never fills the queue (Windows drops posts past 10,000).
class Win32Waker : public Waker {
 public:
  explicit Win32Waker(std::function<void()> onWake)
      : hwnd_(CreateHelper(kWakeMessage, std::move(onWake))) {}
  ~Win32Waker() override { DestroyHelper(hwnd_); }
  void Wake() override {
    if (hwnd_) PostMessageW(hwnd_, kWakeMessage, 0, 0);
  }
  bool Valid() const { return hwnd_ != nullptr; }

 private:
  HWND hwnd_;
};

class Win32Ticker : public Ticker {
 public:
  explicit Win32Ticker(std::function<void()> onTick)
      : hwnd_(CreateHelper(WM_TIMER, std::move(onTick))) {}
  ~Win32Ticker() override {
    Stop();
    DestroyHelper(hwnd_);
  }
  void Start(int periodMs) override {
    if (!hwnd_) return;
    active_ = ::SetTimer(hwnd_, 1, static_cast<UINT>(std::max(USER_TIMER_MINIMUM + 0, periodMs)),
                         nullptr) != 0;
  }
  void Stop() override {
    if (hwnd_ && active_) ::KillTimer(hwnd_, 1);
    active_ = false;
  }
  bool IsActive() const override { return active_; }

 private:
  HWND hwnd_;
  bool active_ = false;
};

// Runs the thread's messages until Quit. It never posts WM_QUIT (that would end the outer runs
// too); one that arrives from elsewhere ends this run and is posted again for the next one out.
class Win32ModalLoop : public ModalLoop {
 public:
  void Run() override {
    MSG msg;
    while (!quit_) {
      const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
      if (got == 0) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        return;
      }
      if (got == -1) return;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  void Quit() override {
    quit_ = true;
    // Wakes GetMessage if the loop is waiting; a nested loop's dispatch of it does no harm.
    PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
  }

 private:
  bool quit_ = false;
};

HWND HandleOf(NativeWindow* window) {
  return window ? static_cast<Win32NativeWindow*>(window)->Handle() : nullptr;
}

void DeclareDpiAwareness() {
  // The manifest of the program declares it; a program without one (the tests) asks here.
  // Windows before 10 1703 and Wine refuse it, and then the manifest's word stands.
  using SetContextFn = BOOL(WINAPI*)(HANDLE);
  const auto setContext = reinterpret_cast<SetContextFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
  if (setContext) setContext(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4)));
}

}  // namespace

unsigned Win32WakeMessage() { return kWakeMessage; }

Win32Backend::Win32Backend() : uiThread_(GetCurrentThreadId()) {
  DeclareDpiAwareness();
  comStarted_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  CreateGraphics();
}

Win32Backend::~Win32Backend() {
  ReleaseGraphics();
  if (comStarted_) CoUninitialize();
}

std::unique_ptr<NativeWindow> Win32Backend::CreateNativeWindow(NativeWindowEvents& events,
                                                               const NativeWindowOptions& options) {
  return std::make_unique<Win32NativeWindow>(events, options);
}

// The desktop is always composed from Windows 8 on. (Wine without a compositing manager drops
// the alpha of layered windows, and says so no differently: its tests start one.)
bool Win32Backend::WindowSystemComposites() { return true; }

std::shared_ptr<Image> Win32Backend::DecodeImage(std::string_view bytes,
                                                 std::optional<std::uint32_t> background) {
  return DecodeWithWic(bytes, background);
}

std::unique_ptr<ModalLoop> Win32Backend::CreateModalLoop() {
  return std::make_unique<Win32ModalLoop>();
}

std::shared_ptr<Waker> Win32Backend::CreateWaker(std::function<void()> onWake) {
  auto waker = std::make_shared<Win32Waker>(std::move(onWake));
  return waker->Valid() ? waker : nullptr;
}

std::unique_ptr<Ticker> Win32Backend::CreateTicker(std::function<void()> onTick) {
  return std::make_unique<Win32Ticker>(std::move(onTick));
}

void Win32Backend::ProcessEvents() {
  // What is queued now, with a bound: a handler that posts again must not keep this going.
  MSG msg;
  for (int n = 0; n < 10000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

bool Win32Backend::IsUiThread() const { return GetCurrentThreadId() == uiThread_; }

MessageResult Win32Backend::ShowMessageBox(const MessageBoxRequest& request, NativeWindow* owner) {
  return ShowSystemMessageBox(request, HandleOf(owner));
}

bool Win32Backend::OpenWithShell(ShellTarget, const std::u16string& target) {
  const std::wstring wide = Wide(target);
  // ShellExecute answers a value above 32 on success.
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return result > 32;
}

std::optional<std::u16string> Win32Backend::BrowseForFolder(NativeWindow* owner,
                                                            const std::u16string& title,
                                                            const std::u16string& start) {
  ComPtr<IFileOpenDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                              __uuidof(IFileOpenDialog), dialog.PutVoid())))
    return std::nullopt;
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
  if (!title.empty()) dialog->SetTitle(Wide(title).c_str());
  if (!start.empty()) {
    // Opens at the folder the user has now; one that is gone leaves the system's choice.
    ComPtr<IShellItem> folder;
    if (SUCCEEDED(SHCreateItemFromParsingName(Wide(start).c_str(), nullptr, __uuidof(IShellItem),
                                              folder.PutVoid())))
      dialog->SetFolder(folder.Get());
  }
  if (FAILED(dialog->Show(HandleOf(owner)))) return std::nullopt;  // cancelled
  ComPtr<IShellItem> item;
  if (FAILED(dialog->GetResult(item.Put()))) return std::nullopt;
  PWSTR path = nullptr;
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path) return std::nullopt;
  std::u16string result = FromWide(path);
  CoTaskMemFree(path);
  return result;
}

Rect Win32Backend::WorkAreaAt(Point screen) { return MonitorWorkAreaAt(screen); }

Rect Win32Backend::PrimaryWorkArea() { return PrimaryMonitorWorkArea(); }

std::optional<std::string> Win32Backend::ReadResource(std::u16string_view type, int id) {
  HMODULE module = GetModuleHandleW(nullptr);
  const std::wstring typeName = Wide(type);
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), typeName.c_str());
  if (!found) return std::nullopt;
  // Resources live as long as the module: nothing to free.
  HGLOBAL loaded = LoadResource(module, found);
  const DWORD size = SizeofResource(module, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) return std::nullopt;
  return std::string(static_cast<const char*>(data), size);
}

void Win32Backend::SetClipboardText(const std::u16string& text) {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  const std::size_t bytes = (text.size() + 1) * sizeof(char16_t);
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    if (void* target = GlobalLock(memory)) {
      std::copy(text.begin(), text.end(), static_cast<char16_t*>(target));
      static_cast<char16_t*>(target)[text.size()] = 0;
      GlobalUnlock(memory);
      // The clipboard owns the memory once it took it.
      if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
    } else {
      GlobalFree(memory);
    }
  }
  CloseClipboard();
}

int Win32Backend::MeasureWidth(std::u16string_view text, const TextFormat& format) {
  return DWriteMeasureWidth(text, format);
}

TextExtent Win32Backend::Measure(std::u16string_view text, int width, const TextFormat& format) {
  return DWriteMeasure(text, width, format);
}

int Win32Backend::LineHeight(const FontInfo& font) { return DWriteLineHeight(font); }

std::vector<int> Win32Backend::CaretStops(std::u16string_view text, const FontInfo& font) {
  return DWriteCaretStops(text, font);
}

std::unique_ptr<Backend> CreatePlatformBackend(int& /*argc*/, char** /*argv*/) {
  return std::make_unique<Win32Backend>();
}

}  // namespace kit::detail
