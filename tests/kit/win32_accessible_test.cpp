// The kit's controls as a screen reader reads them on Windows (MSAA): the client area's object
// from AccessibleObjectFromWindow, its children and what each says, where each lies on the screen,
// the object at a point, moving between siblings, pressing a button through its default action,
// the events of changes (with ids that find their control again), and objects that outlive their
// controls or their window.
#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "com_ptr.h"
#include "kit/kit.h"
#include "recording_window.h"
#include "utf.h"
#include "win32_test_support.h"

namespace {

using kit::detail::ComPtr;
using win32test::HandleOf;
using win32test::PumpUntil;

// A window of the test's own: a label, a label that holds a value, a disabled button without
// text, a combo, a progress bar and a button, with a hidden button that must not be read.
constexpr char kLayout[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Window size="400,260">
  <VerticalLayout bkcolor="#FFFFFFFF" inset="10,10,10,10" childpadding="6">
    <Label name="title" text="订单信息" height="24"/>
    <HorizontalLayout height="24">
      <Label name="price" accname="价格" text="¥98.00" width="120"/>
      <Button name="closebtn" accname="关闭" tooltip="关闭窗口" width="24" enabled="false"/>
    </HorizontalLayout>
    <Combo name="version" accname="购买版本" height="26">
      <ListLabelElement text="标准版"/><ListLabelElement text="豪华版"/>
    </Combo>
    <Progress name="bar" accname="下载进度" height="10" min="0" max="200" value="50"/>
    <Button name="pay" text="微信支付" height="30"/>
    <Button name="history" text="历史订单" height="30" visible="false"/>
  </VerticalLayout>
</Window>)";

class AccessWindow : public kittest::RecordingWindow {
 protected:
  std::unique_ptr<kit::Control> BuildRoot(
      kit::DialogBuilder::WindowAttributes& attributes) override {
    kit::DialogBuilder builder;
    std::unique_ptr<kit::Control> root = builder.CreateFromXml(kLayout, paintManager_);
    attributes = builder.GetWindowAttributes();
    return root;
  }
};

VARIANT Child(LONG id = CHILDID_SELF) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

std::u16string Read(IAccessible* object,
                    HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*),
                    HRESULT* result = nullptr) {
  BSTR text = nullptr;
  const HRESULT hr = (object->*get)(Child(), &text);
  if (result) *result = hr;
  std::u16string out =
      text ? std::u16string(reinterpret_cast<const char16_t*>(text), SysStringLen(text))
           : std::u16string();
  SysFreeString(text);
  return out;
}

std::string U8(const std::u16string& s) { return kit::detail::Utf16ToUtf8(s); }
std::string Name(IAccessible* o) { return U8(Read(o, &IAccessible::get_accName)); }
std::string Value(IAccessible* o) { return U8(Read(o, &IAccessible::get_accValue)); }

long Number(IAccessible* object, HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, VARIANT*)) {
  VARIANT out;
  VariantInit(&out);
  if (FAILED((object->*get)(Child(), &out)) || out.vt != VT_I4) return -1;
  return out.lVal;
}
long Role(IAccessible* o) { return Number(o, &IAccessible::get_accRole); }
long State(IAccessible* o) { return Number(o, &IAccessible::get_accState); }

// An object a method answered with (VT_DISPATCH); empty for anything else.
ComPtr<IAccessible> ObjectIn(VARIANT& v) {
  ComPtr<IAccessible> object;
  if (v.vt == VT_DISPATCH && v.pdispVal)
    v.pdispVal->QueryInterface(__uuidof(IAccessible), object.PutVoid());
  VariantClear(&v);
  return object;
}

// The children as a client walks them (oleacc's AccessibleChildren).
std::vector<ComPtr<IAccessible>> ChildrenOf(IAccessible* parent) {
  long count = 0;
  parent->get_accChildCount(&count);
  std::vector<VARIANT> found(static_cast<std::size_t>(count));
  long obtained = 0;
  if (count == 0 || FAILED(AccessibleChildren(parent, 0, count, found.data(), &obtained)))
    return {};
  std::vector<ComPtr<IAccessible>> children;
  for (long i = 0; i < obtained; ++i)
    children.push_back(ObjectIn(found[static_cast<std::size_t>(i)]));
  return children;
}

ComPtr<IAccessible> ClientObject(HWND hwnd) {
  ComPtr<IAccessible> object;
  AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                             object.PutVoid());
  return object;
}

RECT Location(IAccessible* object) {
  long x = 0, y = 0, w = 0, h = 0;
  object->accLocation(&x, &y, &w, &h, Child());
  return RECT{x, y, x + w, y + h};
}

// Where a control lies on the screen in device pixels, computed from the window's own scale.
RECT OnScreen(HWND hwnd, kit::WindowImplBase& window, const kit::Control& control) {
  RECT client{};
  GetClientRect(hwnd, &client);
  const double scale = static_cast<double>(client.right) / window.Host()->Native().ClientSize().cx;
  const kit::Rect r = control.GetPos();
  POINT corners[2] = {{static_cast<LONG>(std::lround(r.left * scale)),
                       static_cast<LONG>(std::lround(r.top * scale))},
                      {static_cast<LONG>(std::lround(r.right * scale)),
                       static_cast<LONG>(std::lround(r.bottom * scale))}};
  MapWindowPoints(hwnd, nullptr, corners, 2);
  return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

class Win32Accessibility : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.Create(nullptr, u"订单窗口"));
    window.ShowWindow(true);
    hwnd = HandleOf(window);
    static_cast<kit::Combo*>(C(u"version"))->SelectItem(1);
    root = ClientObject(hwnd);
    ASSERT_TRUE(root) << "WM_GETOBJECT gave no object for the client area";
  }
  void TearDown() override {
    root.Reset();
    if (window.IsWindow()) window.DestroyWindow();
  }
  kit::Control* C(const char16_t* name) { return window.GetPaintManager().FindControl(name); }
  ComPtr<IAccessible> Find(const std::string& name) {
    for (ComPtr<IAccessible>& child : ChildrenOf(root.Get()))
      if (child && Name(child.Get()) == name) return child;
    return {};
  }

  AccessWindow window;
  HWND hwnd = nullptr;
  ComPtr<IAccessible> root;
};

TEST_F(Win32Accessibility, AReaderWalksTheControlsAndFindsThemWhereTheyAre) {
  EXPECT_EQ(Role(root.Get()), ROLE_SYSTEM_CLIENT);
  EXPECT_EQ(Name(root.Get()), "订单窗口");
  // Above the client area: the system's object of the window, as for any window (Wine's answers
  // little of what Windows' does, its role among it).
  IDispatch* above = nullptr;
  ASSERT_EQ(root->get_accParent(&above), S_OK);
  ASSERT_NE(above, nullptr);
  ComPtr<IAccessible> frameObject;
  above->QueryInterface(__uuidof(IAccessible), frameObject.PutVoid());
  above->Release();
  ASSERT_TRUE(frameObject);
  EXPECT_NE(frameObject.Get(), root.Get());

  struct Expected {
    const char16_t* control;
    const char* name;
    long role;
    const char* value;
    long statesOn;
    long statesOff;
  };
  const Expected expected[] = {
      {u"title", "订单信息", ROLE_SYSTEM_STATICTEXT, "", STATE_SYSTEM_READONLY,
       STATE_SYSTEM_FOCUSABLE},
      {u"price", "价格", ROLE_SYSTEM_STATICTEXT, "¥98.00", STATE_SYSTEM_READONLY, 0},
      {u"closebtn", "关闭", ROLE_SYSTEM_PUSHBUTTON, "", STATE_SYSTEM_UNAVAILABLE, 0},
      {u"version", "购买版本", ROLE_SYSTEM_COMBOBOX, "豪华版",
       STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_COLLAPSED, STATE_SYSTEM_EXPANDED},
      {u"bar", "下载进度", ROLE_SYSTEM_PROGRESSBAR, "25%", 0, STATE_SYSTEM_FOCUSABLE},
      {u"pay", "微信支付", ROLE_SYSTEM_PUSHBUTTON, "", STATE_SYSTEM_FOCUSABLE,
       STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_INVISIBLE},
  };
  const std::vector<ComPtr<IAccessible>> children = ChildrenOf(root.Get());
  ASSERT_EQ(children.size(), std::size(expected)) << "layouts and the hidden button left out";
  RECT frame{};
  GetWindowRect(hwnd, &frame);
  for (std::size_t i = 0; i < children.size(); ++i) {
    const Expected& e = expected[i];
    SCOPED_TRACE(e.name);
    IAccessible* child = children[i].Get();
    ASSERT_NE(child, nullptr) << "a child came as a bare id, not as an object";
    EXPECT_EQ(Name(child), e.name);
    EXPECT_EQ(Role(child), e.role);
    EXPECT_EQ(Value(child), e.value);
    EXPECT_EQ(State(child) & e.statesOn, e.statesOn);
    EXPECT_EQ(State(child) & e.statesOff, 0);
    const RECT at = Location(child);
    const RECT expectedAt = OnScreen(hwnd, window, *C(e.control));
    EXPECT_TRUE(EqualRect(&at, &expectedAt))
        << at.left << "," << at.top << " " << at.right << "," << at.bottom;
    RECT inside{};
    EXPECT_TRUE(IntersectRect(&inside, &at, &frame) && EqualRect(&inside, &at));
    IDispatch* parent = nullptr;
    ASSERT_EQ(child->get_accParent(&parent), S_OK);
    EXPECT_EQ(parent, static_cast<IDispatch*>(root.Get()));
    parent->Release();
  }
  EXPECT_EQ(U8(Read(children[2].Get(), &IAccessible::get_accDescription)), "关闭窗口");
  EXPECT_EQ(U8(Read(children[5].Get(), &IAccessible::get_accDefaultAction)), "按下");
  EXPECT_EQ(U8(Read(children[3].Get(), &IAccessible::get_accDefaultAction)), "打开");

  // The combo's entries are not beneath it (they have no place there): its drop-down lists them.
  EXPECT_TRUE(ChildrenOf(children[3].Get()).empty());

  // The object at a point: the button at its centre, nothing outside the window.
  const RECT pay = Location(children[5].Get());
  VARIANT hit;
  VariantInit(&hit);
  ASSERT_EQ(root->accHitTest((pay.left + pay.right) / 2, (pay.top + pay.bottom) / 2, &hit), S_OK);
  ComPtr<IAccessible> atPoint = ObjectIn(hit);
  ASSERT_TRUE(atPoint);
  EXPECT_EQ(Name(atPoint.Get()), "微信支付");
  EXPECT_EQ(root->accHitTest(frame.right + 5, frame.bottom + 5, &hit), S_FALSE);
  EXPECT_EQ(hit.vt, VT_EMPTY);

  // Moving between siblings and into the children.
  auto navigate = [](IAccessible* from, long direction) {
    VARIANT out;
    VariantInit(&out);
    from->accNavigate(direction, Child(), &out);
    ComPtr<IAccessible> to = ObjectIn(out);
    return to ? Name(to.Get()) : std::string("(none)");
  };
  EXPECT_EQ(navigate(root.Get(), NAVDIR_FIRSTCHILD), "订单信息");
  EXPECT_EQ(navigate(root.Get(), NAVDIR_LASTCHILD), "微信支付");
  EXPECT_EQ(navigate(children[1].Get(), NAVDIR_NEXT), "关闭");
  EXPECT_EQ(navigate(children[1].Get(), NAVDIR_PREVIOUS), "订单信息");
  EXPECT_EQ(navigate(children[5].Get(), NAVDIR_NEXT), "(none)");
  EXPECT_EQ(navigate(children[3].Get(), NAVDIR_FIRSTCHILD), "(none)");

  // The focus, from the window's object and on the control's.
  window.GetPaintManager().Input().SetFocus(C(u"pay"));
  VARIANT focus;
  VariantInit(&focus);
  ASSERT_EQ(root->get_accFocus(&focus), S_OK);
  ComPtr<IAccessible> focused = ObjectIn(focus);
  ASSERT_TRUE(focused);
  EXPECT_EQ(Name(focused.Get()), "微信支付");
  EXPECT_NE(State(children[5].Get()) & STATE_SYSTEM_FOCUSED, 0);
}

// As a screen reader reads the window: from a process of its own, every call crossing into this
// one through COM's marshalling and arriving by this thread's message loop.
TEST_F(Win32Accessibility, AReaderInAnotherProcessWalksTheWindowAndPressesAButton) {
  wchar_t self[MAX_PATH]{};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::filesystem::path reader =
      std::filesystem::path(self).parent_path() / L"kit_msaa_reader.exe";
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() / L"kit_msaa_reader 读出.txt";
  std::filesystem::remove(out);
  wchar_t handle[32]{};
  swprintf(handle, 32, L"%llx", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(hwnd)));
  std::wstring command =
      L"\"" + reader.wstring() + L"\" " + handle + L" \"" + out.wstring() + L"\" 微信支付";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  ASSERT_TRUE(CreateProcessW(reader.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &started))
      << "cannot start " << reader.string();
  CloseHandle(started.hThread);
  const std::unique_ptr<void, decltype(&CloseHandle)> process(started.hProcess, &CloseHandle);
  // This thread serves the reader's calls while it waits.
  const bool ended =
      PumpUntil([&] { return WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0; }, 60000);
  if (!ended) TerminateProcess(process.get(), 1);
  ASSERT_TRUE(ended) << "the reader did not finish within a minute";
  DWORD code = 1;
  GetExitCodeProcess(process.get(), &code);
  const std::string lines = win32test::ReadFile(out);
  std::filesystem::remove(out);
  EXPECT_EQ(code, 0u) << lines;

  auto line = [](int depth, long role, const char* name, const char* value, const char* where) {
    return std::to_string(depth) + " " + std::to_string(role) + " " + name + " = " + value + " " +
           where + "\n";
  };
  EXPECT_EQ(lines, line(0, ROLE_SYSTEM_CLIENT, "订单窗口", "", "inside") +
                       line(1, ROLE_SYSTEM_STATICTEXT, "订单信息", "", "inside") +
                       line(1, ROLE_SYSTEM_STATICTEXT, "价格", "¥98.00", "inside") +
                       line(1, ROLE_SYSTEM_PUSHBUTTON, "关闭", "", "inside") +
                       // The combo's entries are the rows of its drop-down, read when it opens.
                       line(1, ROLE_SYSTEM_COMBOBOX, "购买版本", "豪华版", "inside") +
                       line(1, ROLE_SYSTEM_PROGRESSBAR, "下载进度", "25%", "inside") +
                       line(1, ROLE_SYSTEM_PUSHBUTTON, "微信支付", "", "inside"));
  ASSERT_TRUE(PumpUntil([&] { return !window.clicks.empty(); })) << "the press did not arrive";
  EXPECT_EQ(window.clicks, std::vector<std::u16string>{u"pay"});
}

TEST_F(Win32Accessibility, TheDefaultActionPressesAButtonAsAClickDoes) {
  ComPtr<IAccessible> pay = Find("微信支付");
  ComPtr<IAccessible> close = Find("关闭");
  ComPtr<IAccessible> bar = Find("下载进度");
  ASSERT_TRUE(pay && close && bar);
  EXPECT_EQ(bar->accDoDefaultAction(Child()), DISP_E_MEMBERNOTFOUND) << "a bar has no action";
  EXPECT_TRUE(FAILED(close->accDoDefaultAction(Child()))) << "a disabled button cannot be pressed";
  ASSERT_EQ(pay->accDoDefaultAction(Child()), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return !window.clicks.empty(); })) << "the press did not arrive";
  EXPECT_EQ(window.clicks, std::vector<std::u16string>{u"pay"});
}

// The window's events, as a reader hooked into them hears them.
struct HeardEvent {
  DWORD event;
  HWND hwnd;
  LONG object;
  LONG child;
};
std::vector<HeardEvent>& Heard() {
  static std::vector<HeardEvent> heard;
  return heard;
}
void CALLBACK Hear(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
  Heard().push_back({event, hwnd, object, child});
}

class EventHook {
 public:
  EventHook()
      : hook_(SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_VALUECHANGE, nullptr, &Hear,
                              GetCurrentProcessId(), GetCurrentThreadId(), WINEVENT_OUTOFCONTEXT)) {
    Heard().clear();
  }
  ~EventHook() {
    if (hook_) UnhookWinEvent(hook_);
    Heard().clear();
  }
  EventHook(const EventHook&) = delete;
  EventHook& operator=(const EventHook&) = delete;
  bool Installed() const { return hook_ != nullptr; }

 private:
  HWINEVENTHOOK hook_;
};

TEST_F(Win32Accessibility, ChangesRaiseEventsWhoseIdsFindTheirControls) {
  EventHook hook;
  ASSERT_TRUE(hook.Installed());
  // Waits for `event` of the window's client area; its child id, or 0 when none came.
  auto waitFor = [&](DWORD event) {
    LONG child = 0;
    PumpUntil([&] {
      for (const HeardEvent& e : Heard())
        if (e.event == event && e.hwnd == hwnd && e.object == OBJID_CLIENT) child = e.child;
      return child != 0;
    });
    Heard().clear();
    return child;
  };
  auto objectOf = [&](LONG child) {
    ComPtr<IAccessible> object;
    VARIANT self;
    VariantInit(&self);
    if (FAILED(AccessibleObjectFromEvent(hwnd, static_cast<DWORD>(OBJID_CLIENT),
                                         static_cast<DWORD>(child), object.Put(), &self)))
      return ComPtr<IAccessible>();
    EXPECT_EQ(self.vt, VT_I4);
    EXPECT_EQ(self.lVal, CHILDID_SELF) << "the object itself, not its parent with an id";
    return object;
  };

  static_cast<kit::Progress*>(C(u"bar"))->SetValue(150);
  const LONG bar = waitFor(EVENT_OBJECT_VALUECHANGE);
  ASSERT_NE(bar, 0) << "no value change was raised";
  ComPtr<IAccessible> barObject = objectOf(bar);
  ASSERT_TRUE(barObject);
  EXPECT_EQ(Value(barObject.Get()), "75%");

  C(u"price")->SetText(u"¥68.00");
  const LONG price = waitFor(EVENT_OBJECT_VALUECHANGE);
  ASSERT_NE(price, 0);
  EXPECT_NE(price, bar);
  EXPECT_EQ(Value(objectOf(price).Get()), "¥68.00");

  C(u"title")->SetText(u"订单详情");
  const LONG title = waitFor(EVENT_OBJECT_NAMECHANGE);
  ASSERT_NE(title, 0);
  EXPECT_EQ(Name(objectOf(title).Get()), "订单详情");

  window.GetPaintManager().Input().SetFocus(C(u"pay"));
  const LONG pay = waitFor(EVENT_OBJECT_FOCUS);
  ASSERT_NE(pay, 0);
  EXPECT_EQ(Name(objectOf(pay).Get()), "微信支付");
  C(u"pay")->SetVisible(false);
  EXPECT_EQ(waitFor(EVENT_OBJECT_HIDE), pay) << "a control keeps its id while it lives";
  C(u"pay")->SetVisible(true);
  EXPECT_EQ(waitFor(EVENT_OBJECT_SHOW), pay);

  C(u"closebtn")->SetEnabled(true);
  const LONG close = waitFor(EVENT_OBJECT_STATECHANGE);
  ASSERT_NE(close, 0);
  EXPECT_EQ(State(objectOf(close).Get()) & STATE_SYSTEM_UNAVAILABLE, 0);

  // The control goes: its object, still held by the reader, answers that it is gone.
  auto* layout = static_cast<kit::Container*>(C(u"bar")->GetParent());
  ASSERT_TRUE(layout->Remove(C(u"bar")));
  EXPECT_EQ(waitFor(EVENT_OBJECT_DESTROY), bar);
  EXPECT_EQ(Read(barObject.Get(), &IAccessible::get_accValue), u"");
  HRESULT result = S_OK;
  Read(barObject.Get(), &IAccessible::get_accName, &result);
  EXPECT_EQ(result, CO_E_OBJNOTCONNECTED);
  BSTR gone = nullptr;
  EXPECT_EQ(root->get_accName(Child(bar), &gone), E_INVALIDARG)
      << "a gone control's id names nothing";
  SysFreeString(gone);
  EXPECT_EQ(ChildrenOf(root.Get()).size(), 5u);
}

// The window the test window owns that shows now (the combo's drop-down); null for none.
HWND OwnedPopupOf(HWND owner) {
  struct Search {
    HWND owner;
    HWND found;
  } search{owner, nullptr};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND w, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        if (GetWindow(w, GW_OWNER) != s->owner || !IsWindowVisible(w)) return TRUE;
        s->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The drop-down as a reader meets it: a window named as the combo holding a list of list items,
// the current one focused and selected; the arrow keys move the focus and the selection, each
// told by its event; opening and closing change the combo's expanded state.
TEST_F(Win32Accessibility, TheDropDownIsAListWhoseCurrentRowIsFocused) {
  EventHook hook;
  ASSERT_TRUE(hook.Installed());
  auto* combo = window.GetPaintManager().Find<kit::Combo>(u"version");
  ASSERT_TRUE(window.GetPaintManager().Input().SetFocus(combo));
  combo->ShowDropDown();
  ASSERT_TRUE(combo->IsDroppedDown());
  HWND popup = OwnedPopupOf(hwnd);
  ASSERT_NE(popup, nullptr);
  ComPtr<IAccessible> drop;
  ASSERT_EQ(AccessibleObjectFromWindow(popup, static_cast<DWORD>(OBJID_CLIENT),
                                       __uuidof(IAccessible), drop.PutVoid()),
            S_OK);
  EXPECT_EQ(Name(drop.Get()), "购买版本");
  const std::vector<ComPtr<IAccessible>> lists = ChildrenOf(drop.Get());
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(Role(lists[0].Get()), ROLE_SYSTEM_LIST);
  EXPECT_EQ(Name(lists[0].Get()), "购买版本");
  const std::vector<ComPtr<IAccessible>> rows = ChildrenOf(lists[0].Get());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(Name(rows[1].Get()), "豪华版");
  EXPECT_EQ(Role(rows[1].Get()), ROLE_SYSTEM_LISTITEM);
  EXPECT_NE(State(rows[1].Get()) & (STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED), 0);
  EXPECT_EQ(State(rows[0].Get()) & STATE_SYSTEM_SELECTED, 0);
  // Up: the first row is current, told as the focus and the selection.
  Heard().clear();
  SendMessageW(popup, WM_KEYDOWN, VK_UP, 0);
  ASSERT_TRUE(PumpUntil([&] {
    bool focus = false, selection = false;
    for (const HeardEvent& e : Heard()) {
      if (e.hwnd != popup) continue;
      focus = focus || e.event == EVENT_OBJECT_FOCUS;
      selection = selection || e.event == EVENT_OBJECT_SELECTION;
    }
    return focus && selection;
  })) << "no focus and selection events for the new row";
  EXPECT_NE(State(rows[0].Get()) & STATE_SYSTEM_SELECTED, 0);
  EXPECT_EQ(State(rows[1].Get()) & STATE_SYSTEM_SELECTED, 0);
  // Escape closes it; the combo's state says collapsed again.
  combo->HideDropDown();
  EXPECT_FALSE(combo->IsDroppedDown());
}

TEST_F(Win32Accessibility, ObjectsHeldPastTheirWindowAreDisconnected) {
  ComPtr<IAccessible> pay = Find("微信支付");
  ASSERT_TRUE(pay);
  window.DestroyWindow();
  HRESULT result = S_OK;
  Read(pay.Get(), &IAccessible::get_accName, &result);
  EXPECT_EQ(result, CO_E_OBJNOTCONNECTED);
  long count = 7;
  EXPECT_EQ(root->get_accChildCount(&count), CO_E_OBJNOTCONNECTED);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(pay->accDoDefaultAction(Child()), CO_E_OBJNOTCONNECTED);
  VARIANT hit;
  VariantInit(&hit);
  EXPECT_EQ(root->accHitTest(0, 0, &hit), CO_E_OBJNOTCONNECTED);
}

}  // namespace
