#pragma once
// The Win32 backend's side of the accessibility tree: MSAA objects (IAccessible) over the tree the
// kit publishes for a window (AccessibleTree, backend.h), which Narrator and NVDA read directly or
// through UI Automation's proxy. WM_GETOBJECT for the client area answers with the window's
// object, whose children are the kit's controls; each control gets an object of its own, made
// when a client first asks for it, which holds the control only as a handle of the tree and asks
// the tree on every call. When the control goes (AccessChange::Gone) or the window does, its
// object is disconnected: a client that still holds it gets CO_E_OBJNOTCONNECTED from every
// method, and nothing of the control is touched again.
//
// Each control has a child id of its own for the window's events (NotifyWinEvent) while it lives:
// a negative number, since positive ones name a child by its place among its siblings (the way a
// client without IEnumVARIANT walks children), and an id that stays must not change meaning when
// a sibling comes or goes.
//
// Threads: UI thread only. MSAA calls into a window's objects arrive on the thread that owns the
// window: a client in another process calls through COM's marshalling, which delivers each call by
// that thread's message loop (the objects live in its single-threaded apartment); a client in
// this process calls them on this thread directly.
#include <functional>
#include <unordered_map>

#include "backend.h"
#include "com_ptr.h"
#include "win32_sdk.h"

namespace kit::detail {

class Win32AccessObject;

class Win32AccessTree {
 public:
  // Posted to the window to carry out a control's default action (lParam: the control's id).
  static constexpr UINT kDefaultActionMessage = WM_APP + 2;
  // Posted to the window to tell listeners that a control went (lParam: its id).
  static constexpr UINT kGoneMessage = WM_APP + 3;

  // `scale`: the window's device pixels per logical one, as it is at the moment of the call.
  Win32AccessTree(HWND hwnd, NativeWindowEvents& events, AccessRole windowRole,
                  std::function<double()> scale);
  ~Win32AccessTree();
  Win32AccessTree(const Win32AccessTree&) = delete;
  Win32AccessTree& operator=(const Win32AccessTree&) = delete;

  // The answer to WM_GETOBJECT; 0 when the object asked for is not the client area's (the
  // system's default answers then).
  LRESULT OnGetObject(WPARAM wParam, LPARAM lParam);
  // Tells the system's listeners what changed about `control`.
  void Changed(const Control& control, AccessChange change);
  // The posted default action of the control with `id`, if it is still there.
  void RunDefaultAction(LONG id);
  // The posted news that the control with `id` went.
  void AnnounceGone(LONG id) const;
  // The window is going: every object is disconnected and none is made again.
  void Disconnect();

  // ---- for the objects ----
  HWND Window() const { return hwnd_; }
  AccessRole WindowRole() const { return windowRole_; }
  // The kit's tree of the window; null once the window is gone.
  AccessibleTree* Seam() const;
  // The object of `control` (made once); the window's client area for null; empty once gone.
  ComPtr<Win32AccessObject> ObjectOf(Control* control);
  // The control's child id, given once for its life.
  LONG IdOf(const Control& control);
  // The control with child id `id`; null when none lives.
  Control* ControlOf(LONG id) const;
  // Client rectangles in logical pixels to the screen's device pixels, and back for points.
  RECT ToScreen(const Rect& client) const;
  Point FromScreen(long x, long y) const;

 private:
  struct Entry {
    LONG id = 0;
    ComPtr<Win32AccessObject> object;  // made when a client first asks
  };
  void Notify(DWORD event, LONG child) const;

  HWND hwnd_;
  NativeWindowEvents* events_;
  AccessRole windowRole_;
  std::function<double()> scale_;
  ComPtr<Win32AccessObject> root_;
  std::unordered_map<const Control*, Entry> entries_;
  std::unordered_map<LONG, Control*> byId_;
  LONG lastId_ = 0;
};

}  // namespace kit::detail
