// One running copy per user on Windows: a named mutex in the session's namespace, and the first
// copy's window raised by the later start itself.
#include <windows.h>

#include <string>

#include "platform/single_instance.h"
#include "platform/text.h"
#include "platform/windows/win32_handles.h"

namespace platform {

struct SingleInstance::State {
  Names names;
  win32::UniqueHandle mutex;
  bool first = true;
};

std::string SingleInstance::RuntimeFolderFor(const std::string&) { return {}; }

SingleInstance::SingleInstance(Names names, std::string) : state_(std::make_unique<State>()) {
  state_->names = std::move(names);
  // "Local\" is the session's namespace: one copy per logged-on user, whatever other users run.
  const std::wstring name = L"Local\\" +
                            std::wstring(state_->names.name.begin(), state_->names.name.end()) +
                            L".SingleInstance";
  HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
  const DWORD error = GetLastError();
  state_->mutex = win32::UniqueHandle(mutex);
  // The mutex exists while a copy runs and goes with the last handle, a crashed copy's too.
  // Without one (no rights to the namespace) every start runs.
  state_->first = mutex == nullptr || error != ERROR_ALREADY_EXISTS;
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::IsFirst() const { return state_->first; }

void SingleInstance::Listen(std::function<void()>) {
  // The later start raises the window itself (see AskFirstToShow): nothing to listen for.
}

bool SingleInstance::AskFirstToShow(std::chrono::milliseconds deadline) {
  if (state_->first) return false;
  const std::wstring windowClass(state_->names.windowClass.begin(),
                                 state_->names.windowClass.end());
  const std::wstring title(state_->names.windowTitle.begin(), state_->names.windowTitle.end());
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(deadline.count());
  // The first copy may hold the mutex a moment before its window exists.
  for (;;) {
    if (HWND window = FindWindowW(windowClass.c_str(), title.c_str())) {
      // Only the window's own restore and raise: nothing else is asked of the first copy.
      if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
      SetForegroundWindow(window);
      return true;
    }
    if (GetTickCount64() >= end) return false;
    Sleep(20);  // a short pause between attempts, not an ordering of threads
  }
}

}  // namespace platform
