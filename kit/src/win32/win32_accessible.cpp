#include "win32_accessible.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "win32_graphics.h"

namespace kit::detail {

namespace {

// EVENT_OBJECT_LIVEREGIONCHANGED, of Windows 8 and later (older headers lack the name).
constexpr DWORD kEventLiveRegionChanged = 0x8019;

long MsaaRole(AccessRole role) {
  switch (role) {
    case AccessRole::Window:
      return ROLE_SYSTEM_CLIENT;  // the client area of a window; the system's object is the frame
    case AccessRole::Dialog:
      return ROLE_SYSTEM_DIALOG;
    case AccessRole::Button:
      return ROLE_SYSTEM_PUSHBUTTON;
    case AccessRole::Label:
      return ROLE_SYSTEM_STATICTEXT;
    case AccessRole::ComboBox:
      return ROLE_SYSTEM_COMBOBOX;
    case AccessRole::List:
      return ROLE_SYSTEM_LIST;
    case AccessRole::ListItem:
      return ROLE_SYSTEM_LISTITEM;
    case AccessRole::ProgressBar:
      return ROLE_SYSTEM_PROGRESSBAR;
    case AccessRole::TextField:
      return ROLE_SYSTEM_TEXT;
    case AccessRole::Picture:
      return ROLE_SYSTEM_GRAPHIC;
    case AccessRole::Menu:
      return ROLE_SYSTEM_MENUPOPUP;
    case AccessRole::MenuItem:
      return ROLE_SYSTEM_MENUITEM;
    case AccessRole::ColumnHeader:
      return ROLE_SYSTEM_COLUMNHEADER;
    case AccessRole::BusyIndicator:
      return ROLE_SYSTEM_ANIMATION;
    case AccessRole::None:
      break;
  }
  return ROLE_SYSTEM_CLIENT;
}

long MsaaState(const AccessInfo& info) {
  const AccessStates& s = info.states;
  long state = 0;
  if (s.focused) state |= STATE_SYSTEM_FOCUSED;
  if (s.focusable) state |= STATE_SYSTEM_FOCUSABLE;
  if (s.disabled) state |= STATE_SYSTEM_UNAVAILABLE;
  if (s.invisible)
    state |= STATE_SYSTEM_INVISIBLE;
  else if (info.bounds.IsEmpty())
    state |= STATE_SYSTEM_OFFSCREEN;  // shown, but scrolled out of its list's sight
  if (s.selected) state |= STATE_SYSTEM_SELECTED;
  if (info.role == AccessRole::ListItem) state |= STATE_SYSTEM_SELECTABLE;
  if (s.expandable) state |= s.expanded ? STATE_SYSTEM_EXPANDED : STATE_SYSTEM_COLLAPSED;
  if (s.readOnly || info.role == AccessRole::Label || info.role == AccessRole::ColumnHeader)
    state |= STATE_SYSTEM_READONLY;
  if (s.busy) state |= STATE_SYSTEM_BUSY;
  return state;
}

// What a screen reader says the default action of a control does; empty: it has none.
std::wstring DefaultActionName(const AccessInfo& info) {
  switch (info.role) {
    case AccessRole::Button:
      return L"按下";
    case AccessRole::ComboBox:
      return info.states.expanded ? L"关闭" : L"打开";
    case AccessRole::ListItem:
      return L"选择";
    case AccessRole::MenuItem:
      return L"执行";
    default:
      return {};
  }
}

// A text answer: S_FALSE and no string when there is none.
HRESULT ReturnText(const std::wstring& text, BSTR* out) {
  *out = nullptr;
  if (text.empty()) return S_FALSE;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT ReturnNothing(VARIANT* out) {
  out->vt = VT_EMPTY;
  return S_FALSE;
}

HRESULT ReturnSelf(VARIANT* out) {
  out->vt = VT_I4;
  out->lVal = CHILDID_SELF;
  return S_OK;
}

}  // namespace

// The MSAA object of one control, or of the window's client area (no control). It asks the tree
// on every call and holds no more than the control's handle, which Disconnect lets go.
class Win32AccessObject final : public IAccessible {
 public:
  Win32AccessObject(Win32AccessTree& tree, Control* control) : tree_(&tree), control_(control) {}
  Win32AccessObject(const Win32AccessObject&) = delete;
  Win32AccessObject& operator=(const Win32AccessObject&) = delete;

  void Disconnect() {
    tree_ = nullptr;
    control_ = nullptr;
  }

  // ---- IUnknown ----
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
        IsEqualIID(iid, __uuidof(IAccessible))) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&refs_));
  }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // ---- IDispatch: clients call IAccessible directly; no type information is offered ----
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }

  // ---- IAccessible ----
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!Connected()) return CO_E_OBJNOTCONNECTED;
    if (!control_) {
      // Above the client area: the system's object of the window (its frame).
      return CreateStdAccessibleObject(tree_->Window(), OBJID_WINDOW, IID_IDispatch,
                                       reinterpret_cast<void**>(out));
    }
    return ReturnObject(tree_->ObjectOf(Seam()->Parent(*control_)), out);
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    if (!Connected()) return CO_E_OBJNOTCONNECTED;
    *count = static_cast<long>(Seam()->Children(control_).size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    ComPtr<Win32AccessObject> target;
    if (const HRESULT hr = Resolve(child, target); FAILED(hr)) return hr;
    return ReturnObject(target, out);
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* out) override {
    return Text(child, out, [](Win32AccessObject& o) {
      // The window is called by the caption it shows, not by its native title (which the task
      // bar shows and other programs find it by).
      if (!o.control_) return Wide(o.Seam()->WindowName());
      return Wide(o.Info().name);
    });
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* out) override {
    return Text(child, out, [](Win32AccessObject& o) {
      return o.control_ ? Wide(o.Info().value) : std::wstring();
    });
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* out) override {
    return Text(child, out, [](Win32AccessObject& o) {
      return o.control_ ? Wide(o.Info().description) : std::wstring();
    });
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* out) override {
    if (!out) return E_POINTER;
    VariantInit(out);
    ComPtr<Win32AccessObject> target;
    if (const HRESULT hr = Resolve(child, target); FAILED(hr)) return hr;
    out->vt = VT_I4;
    out->lVal = MsaaRole(target->control_ ? target->Info().role : tree_->WindowRole());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* out) override {
    if (!out) return E_POINTER;
    VariantInit(out);
    ComPtr<Win32AccessObject> target;
    if (const HRESULT hr = Resolve(child, target); FAILED(hr)) return hr;
    out->vt = VT_I4;
    out->lVal = target->State();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* out) override {
    return Text(child, out, [](Win32AccessObject&) { return std::wstring(); });
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override {
    if (file) *file = nullptr;
    if (topic) *topic = 0;
    return Connected() ? DISP_E_MEMBERNOTFOUND : CO_E_OBJNOTCONNECTED;
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* out) override {
    return Text(child, out, [](Win32AccessObject&) { return std::wstring(); });
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* out) override {
    if (!out) return E_POINTER;
    VariantInit(out);
    if (!Connected()) return CO_E_OBJNOTCONNECTED;
    AccessibleTree* seam = Seam();
    Control* focus = seam->Focus();
    if (focus && focus == control_) return ReturnSelf(out);
    // The focused control when it lies beneath this object (anywhere beneath the window's).
    for (Control* c = focus; c; c = seam->Parent(*c)) {
      if (seam->Parent(*c) == control_) return ReturnDispatch(tree_->ObjectOf(focus), out);
    }
    if (!control_ && !focus && GetFocus() == tree_->Window()) return ReturnSelf(out);
    return ReturnNothing(out);
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* out) override {
    if (!out) return E_POINTER;
    VariantInit(out);
    return Connected() ? ReturnNothing(out) : CO_E_OBJNOTCONNECTED;
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* out) override {
    return Text(child, out, [](Win32AccessObject& o) {
      return o.control_ ? DefaultActionName(o.Info()) : std::wstring();
    });
  }
  HRESULT STDMETHODCALLTYPE accSelect(long, VARIANT child) override {
    ComPtr<Win32AccessObject> target;
    if (const HRESULT hr = Resolve(child, target); FAILED(hr)) return hr;
    return DISP_E_MEMBERNOTFOUND;  // the kit's focus and selection are the user's to move
  }
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                        VARIANT child) override {
    if (!left || !top || !width || !height) return E_POINTER;
    *left = *top = *width = *height = 0;
    ComPtr<Win32AccessObject> target;
    if (const HRESULT hr = Resolve(child, target); FAILED(hr)) return hr;
    const RECT r = target->ScreenRect();
    *left = r.left;
    *top = r.top;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* out) override {
    if (!out) return E_POINTER;
    VariantInit(out);
    ComPtr<Win32AccessObject> from;
    if (const HRESULT hr = Resolve(start, from); FAILED(hr)) return hr;
    AccessibleTree* seam = Seam();
    switch (direction) {
      case NAVDIR_FIRSTCHILD:
      case NAVDIR_LASTCHILD: {
        const std::vector<Control*> children = seam->Children(from->control_);
        if (children.empty()) return ReturnNothing(out);
        return ReturnDispatch(
            tree_->ObjectOf(direction == NAVDIR_FIRSTCHILD ? children.front() : children.back()),
            out);
      }
      case NAVDIR_NEXT:
      case NAVDIR_PREVIOUS: {
        // The window's siblings are other windows, the system's to name.
        if (!from->control_) return ReturnNothing(out);
        const std::vector<Control*> siblings = seam->Children(seam->Parent(*from->control_));
        const auto at = std::find(siblings.begin(), siblings.end(), from->control_);
        if (at == siblings.end()) return ReturnNothing(out);
        if (direction == NAVDIR_NEXT)
          return at + 1 == siblings.end() ? ReturnNothing(out)
                                          : ReturnDispatch(tree_->ObjectOf(*(at + 1)), out);
        return at == siblings.begin() ? ReturnNothing(out)
                                      : ReturnDispatch(tree_->ObjectOf(*(at - 1)), out);
      }
      case NAVDIR_UP:
      case NAVDIR_DOWN:
      case NAVDIR_LEFT:
      case NAVDIR_RIGHT:
        return DISP_E_MEMBERNOTFOUND;  // by place on the screen: not offered
      default:
        return E_INVALIDARG;
    }
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* out) override {
    if (!out) return E_POINTER;
    VariantInit(out);
    if (!Connected()) return CO_E_OBJNOTCONNECTED;
    const RECT area = ScreenRect();
    if (!PtInRect(&area, POINT{x, y})) return ReturnNothing(out);
    AccessibleTree* seam = Seam();
    // The child of this object that holds the deepest control there: a client goes on asking
    // that child until an object answers with itself.
    for (Control* c = seam->HitTest(tree_->FromScreen(x, y)); c && c != control_;
         c = seam->Parent(*c)) {
      if (seam->Parent(*c) == control_) return ReturnDispatch(tree_->ObjectOf(c), out);
    }
    return ReturnSelf(out);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    ComPtr<Win32AccessObject> target;
    if (const HRESULT hr = Resolve(child, target); FAILED(hr)) return hr;
    if (!target->control_) return DISP_E_MEMBERNOTFOUND;
    const AccessInfo info = target->Info();
    if (DefaultActionName(info).empty()) return DISP_E_MEMBERNOTFOUND;
    if (info.states.disabled || info.states.invisible) return E_FAIL;
    // Carried out from the message loop, after the client has its answer: the click's handler
    // may open a box (a loop of its own the client would wait on), change pages or close the
    // window, as after a click.
    const LONG id = tree_->IdOf(*target->control_);
    return PostMessageW(tree_->Window(), Win32AccessTree::kDefaultActionMessage, 0,
                        static_cast<LPARAM>(id))
               ? S_OK
               : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  ~Win32AccessObject() = default;  // by Release only

  bool Connected() const { return tree_ != nullptr && tree_->Seam() != nullptr; }
  AccessibleTree* Seam() const { return tree_->Seam(); }
  AccessInfo Info() const { return Seam()->Info(*control_); }

  static ComPtr<Win32AccessObject> Share(Win32AccessObject* object) {
    object->AddRef();
    return ComPtr<Win32AccessObject>::Adopt(object);
  }

  // The object a call names: this one (CHILDID_SELF), one of this object's children by its place
  // (1, 2, ...) or any control of the window by its id (negative).
  HRESULT Resolve(const VARIANT& child, ComPtr<Win32AccessObject>& target) {
    if (!Connected()) return CO_E_OBJNOTCONNECTED;
    if (child.vt == VT_EMPTY || (child.vt == VT_I4 && child.lVal == CHILDID_SELF)) {
      target = Share(this);
      return S_OK;
    }
    if (child.vt != VT_I4) return E_INVALIDARG;
    Control* control = nullptr;
    if (child.lVal > 0) {
      const std::vector<Control*> children = Seam()->Children(control_);
      if (static_cast<std::size_t>(child.lVal) <= children.size())
        control = children[static_cast<std::size_t>(child.lVal) - 1];
    } else {
      control = tree_->ControlOf(child.lVal);
    }
    if (!control) return E_INVALIDARG;
    target = tree_->ObjectOf(control);
    return target ? S_OK : E_INVALIDARG;
  }

  template <class Read>
  HRESULT Text(const VARIANT& child, BSTR* out, Read read) {
    if (!out) return E_POINTER;
    *out = nullptr;
    ComPtr<Win32AccessObject> target;
    if (const HRESULT hr = Resolve(child, target); FAILED(hr)) return hr;
    return ReturnText(read(*target.Get()), out);
  }

  static HRESULT ReturnObject(const ComPtr<Win32AccessObject>& object, IDispatch** out) {
    if (!object) return E_INVALIDARG;
    object->AddRef();
    *out = static_cast<IAccessible*>(object.Get());
    return S_OK;
  }
  static HRESULT ReturnDispatch(const ComPtr<Win32AccessObject>& object, VARIANT* out) {
    if (!object) return ReturnNothing(out);
    object->AddRef();
    out->vt = VT_DISPATCH;
    out->pdispVal = static_cast<IAccessible*>(object.Get());
    return S_OK;
  }

  long State() const {
    if (control_) return MsaaState(Info());
    HWND hwnd = tree_->Window();
    long state = STATE_SYSTEM_FOCUSABLE;
    if (!IsWindowVisible(hwnd)) state |= STATE_SYSTEM_INVISIBLE;
    if (!IsWindowEnabled(hwnd)) state |= STATE_SYSTEM_UNAVAILABLE;
    if (GetFocus() == hwnd && !Seam()->Focus()) state |= STATE_SYSTEM_FOCUSED;
    return state;
  }

  // Where the object lies on the screen, in device pixels; empty where nothing of it shows.
  RECT ScreenRect() const {
    if (control_) return tree_->ToScreen(Info().bounds);
    RECT client{};
    GetClientRect(tree_->Window(), &client);
    MapWindowPoints(tree_->Window(), nullptr, reinterpret_cast<POINT*>(&client), 2);
    return client;
  }

  LONG refs_ = 1;
  Win32AccessTree* tree_;
  Control* control_;
};

Win32AccessTree::Win32AccessTree(HWND hwnd, NativeWindowEvents& events, AccessRole windowRole,
                                 std::function<double()> scale)
    : hwnd_(hwnd), events_(&events), windowRole_(windowRole), scale_(std::move(scale)) {}

Win32AccessTree::~Win32AccessTree() { Disconnect(); }

void Win32AccessTree::Disconnect() {
  events_ = nullptr;
  if (root_) root_->Disconnect();
  root_.Reset();
  for (auto& [control, entry] : entries_)
    if (entry.object) entry.object->Disconnect();
  entries_.clear();
  byId_.clear();
}

AccessibleTree* Win32AccessTree::Seam() const {
  return events_ ? events_->Accessibility() : nullptr;
}

LRESULT Win32AccessTree::OnGetObject(WPARAM wParam, LPARAM lParam) {
  // The object id arrives as a DWORD; OBJID_CLIENT is negative.
  if (static_cast<LONG>(static_cast<DWORD>(lParam)) != OBJID_CLIENT) return 0;
  const ComPtr<Win32AccessObject> root = ObjectOf(nullptr);
  if (!root) return 0;
  const LRESULT result =
      LresultFromObject(__uuidof(IAccessible), wParam, static_cast<IAccessible*>(root.Get()));
  return result > 0 ? result : 0;
}

ComPtr<Win32AccessObject> Win32AccessTree::ObjectOf(Control* control) {
  if (!Seam()) return {};
  if (!control) {
    if (!root_) root_ = ComPtr<Win32AccessObject>::Adopt(new Win32AccessObject(*this, nullptr));
    return root_;
  }
  IdOf(*control);
  Entry& entry = entries_[control];
  if (!entry.object)
    entry.object = ComPtr<Win32AccessObject>::Adopt(new Win32AccessObject(*this, control));
  return entry.object;
}

LONG Win32AccessTree::IdOf(const Control& control) {
  Entry& entry = entries_[&control];
  if (entry.id == 0) {
    entry.id = --lastId_;
    byId_[entry.id] = const_cast<Control*>(&control);
  }
  return entry.id;
}

Control* Win32AccessTree::ControlOf(LONG id) const {
  const auto found = byId_.find(id);
  return found == byId_.end() ? nullptr : found->second;
}

RECT Win32AccessTree::ToScreen(const Rect& client) const {
  if (client.IsEmpty()) return RECT{0, 0, 0, 0};
  const double scale = scale_();
  POINT corners[2] = {
      {static_cast<LONG>(std::lround(client.left * scale)),
       static_cast<LONG>(std::lround(client.top * scale))},
      {static_cast<LONG>(std::lround(client.right * scale)),
       static_cast<LONG>(std::lround(client.bottom * scale))},
  };
  MapWindowPoints(hwnd_, nullptr, corners, 2);
  return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

Point Win32AccessTree::FromScreen(long x, long y) const {
  POINT p{x, y};
  ScreenToClient(hwnd_, &p);
  const double scale = scale_();
  return Point{static_cast<int>(std::floor(p.x / scale)),
               static_cast<int>(std::floor(p.y / scale))};
}

void Win32AccessTree::Notify(DWORD event, LONG child) const {
  NotifyWinEvent(event, hwnd_, OBJID_CLIENT, child);
}

void Win32AccessTree::Changed(const Control& control, AccessChange change) {
  if (change == AccessChange::Gone) {
    const auto found = entries_.find(&control);
    if (found == entries_.end()) return;
    const LONG id = found->second.id;
    if (found->second.object) found->second.object->Disconnect();
    byId_.erase(id);
    entries_.erase(found);
    // Told from the message loop: a listener hooked into this process hears an event at once,
    // inside the call, and would walk a tree whose containers are destroying their children.
    if (IsWinEventHookInstalled(EVENT_OBJECT_DESTROY))
      PostMessageW(hwnd_, kGoneMessage, 0, static_cast<LPARAM>(id));
    return;
  }
  AccessibleTree* seam = Seam();
  if (!seam) return;
  DWORD event = 0;
  switch (change) {
    case AccessChange::Focus:
      event = EVENT_OBJECT_FOCUS;
      break;
    case AccessChange::Value:
      event = EVENT_OBJECT_VALUECHANGE;
      break;
    case AccessChange::Name:
      event = EVENT_OBJECT_NAMECHANGE;
      break;
    case AccessChange::LiveText:
      // Said by Narrator and NVDA wherever the focus is; the name's own change came before.
      event = kEventLiveRegionChanged;
      break;
    case AccessChange::Shown:
      event = EVENT_OBJECT_SHOW;
      break;
    case AccessChange::Hidden:
      event = EVENT_OBJECT_HIDE;
      break;
    case AccessChange::Selected:
      // The item that became selected is announced as the selection (a list box's current row);
      // one that lost it only changed its state.
      event =
          seam->Info(control).states.selected ? EVENT_OBJECT_SELECTION : EVENT_OBJECT_STATECHANGE;
      break;
    case AccessChange::FocusLost:
    case AccessChange::Enabled:
    case AccessChange::Expanded:
    case AccessChange::Busy:
      event = EVENT_OBJECT_STATECHANGE;
      break;
    case AccessChange::Gone:
      return;
  }
  // With no listener, no event is raised and no control is given an id for nothing (a download
  // moves its bars many times a second).
  if (!IsWinEventHookInstalled(event)) return;
  if (seam->Info(control).role != AccessRole::None) Notify(event, IdOf(control));
  if (change == AccessChange::Shown || change == AccessChange::Hidden) {
    // What lies beneath the nearest control of the tree (or the window) changed: a page shown
    // brings its controls, a hidden one takes them away.
    const Control* above = seam->Parent(control);
    Notify(EVENT_OBJECT_REORDER, above ? IdOf(*above) : CHILDID_SELF);
  }
}

void Win32AccessTree::AnnounceGone(LONG id) const { Notify(EVENT_OBJECT_DESTROY, id); }

void Win32AccessTree::RunDefaultAction(LONG id) {
  AccessibleTree* seam = Seam();
  Control* control = ControlOf(id);
  if (seam && control) seam->DoDefaultAction(*control);
}

}  // namespace kit::detail
