// A screen reader's view of a kit window from another process, as the MSAA tests use it: takes
// the client area's object of the window it is given (AccessibleObjectFromWindow), writes one line
// per object beneath it, depth first, and presses the object with the name it is given through
// its default action. Every call crosses into the window's process through COM's marshalling.
// Usage: kit_msaa_reader <window handle, hex> <output file> [name to press]
// A line: "<depth> <role> <name> = <value> <where>", UTF-8, where is "inside" the window's
// rectangle, "outside" it or "nowhere" (an object with no place on the screen). Exit code 0 when
// everything answered.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "com_ptr.h"

namespace {

using kit::detail::ComPtr;

std::string Utf8(const wchar_t* text, int size) {
  if (!text || size <= 0) return {};
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, size, out.data(), bytes, nullptr, nullptr);
  return out;
}

std::string Text(IAccessible* object,
                 HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*)) {
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR text = nullptr;
  if (FAILED((object->*get)(self, &text))) return "?";
  std::string out = Utf8(text, text ? static_cast<int>(SysStringLen(text)) : 0);
  SysFreeString(text);
  return out;
}

struct Reader {
  RECT frame{};
  std::wstring press;
  std::string lines;
  bool failed = false;
  bool pressed = false;

  void Walk(IAccessible* object, int depth) {
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    VARIANT role;
    VariantInit(&role);
    long x = 0, y = 0, w = 0, h = 0;
    if (FAILED(object->get_accRole(self, &role)) ||
        FAILED(object->accLocation(&x, &y, &w, &h, self))) {
      failed = true;
      return;
    }
    const std::string name = Text(object, &IAccessible::get_accName);
    const bool inside =
        x >= frame.left && y >= frame.top && x + w <= frame.right && y + h <= frame.bottom;
    const char* where = w <= 0 || h <= 0 ? "nowhere" : inside ? "inside" : "outside";
    lines += std::to_string(depth) + " " + std::to_string(role.lVal) + " " + name + " = " +
             Text(object, &IAccessible::get_accValue) + " " + where + "\n";
    if (!press.empty() && name == Utf8(press.data(), static_cast<int>(press.size())) && !pressed) {
      pressed = SUCCEEDED(object->accDoDefaultAction(self));
      if (!pressed) failed = true;
    }
    long count = 0;
    object->get_accChildCount(&count);
    if (count <= 0) return;
    std::vector<VARIANT> children(static_cast<std::size_t>(count));
    long obtained = 0;
    if (FAILED(AccessibleChildren(object, 0, count, children.data(), &obtained))) failed = true;
    for (long i = 0; i < obtained; ++i) {
      VARIANT& found = children[static_cast<std::size_t>(i)];
      ComPtr<IAccessible> child;
      if (found.vt == VT_DISPATCH && found.pdispVal)
        found.pdispVal->QueryInterface(__uuidof(IAccessible), child.PutVoid());
      if (child)
        Walk(child.Get(), depth + 1);
      else
        failed = true;
      VariantClear(&found);
    }
  }
};

void FreeArguments(wchar_t** arguments) { LocalFree(arguments); }

}  // namespace

int main() {
  int argc = 0;
  const std::unique_ptr<wchar_t*, decltype(&FreeArguments)> arguments(
      CommandLineToArgvW(GetCommandLineW(), &argc), &FreeArguments);
  wchar_t** argv = arguments.get();
  if (!argv || argc < 3) return 2;
  const HWND hwnd =
      reinterpret_cast<HWND>(static_cast<std::uintptr_t>(wcstoull(argv[1], nullptr, 16)));
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 3;
  Reader reader;
  if (argc > 3) reader.press = argv[3];
  GetWindowRect(hwnd, &reader.frame);
  int status = 0;
  {
    ComPtr<IAccessible> root;
    const HRESULT hr = AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT),
                                                  __uuidof(IAccessible), root.PutVoid());
    if (FAILED(hr) || !root) {
      reader.lines = "no object: " + std::to_string(static_cast<unsigned long>(hr)) + "\n";
      status = 4;
    } else {
      reader.Walk(root.Get(), 0);
    }
  }
  if (status == 0) {
    if (reader.failed) status = 5;
    if (!reader.press.empty() && !reader.pressed) status = 6;
  }
  if (FILE* out = _wfopen(argv[2], L"wb")) {
    std::fwrite(reader.lines.data(), 1, reader.lines.size(), out);
    std::fclose(out);
  } else {
    status = 7;
  }
  CoUninitialize();
  return status;
}
