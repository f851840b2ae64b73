#pragma once
// The seam between the kit and the system it runs on. Controls, layout, input routing, painting
// of the skin and the windows' logic sit above it and are the same everywhere; a backend (the Qt
// one lives in qt/) supplies only what needs the system: a native window per skinned window and
// its events, a canvas with its text engine, image decoding, the event loop with nested runs and
// the wake-up of the UI thread, message boxes, the shell and the program's resources.
//
// Coordinates are logical pixels; a canvas scales to the screen's density itself.
// What the kit's behaviour is (when a popup closes, what the shell may open, where text sits in
// its box, what runs before a nested loop) is decided above the seam, once; a backend only
// carries it out. In particular the core readies the UI thread's queues before it calls anything
// that runs a nested loop (ModalLoop::Run, ShowMessageBox, BrowseForFolder).
// Threads: everything here runs on the UI thread, except Waker::Wake (any thread).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/accessible.h"
#include "kit/markup.h"
#include "kit/message_box_request.h"
#include "kit/types.h"
#include "shell_target.h"

namespace kit {
class Control;
}

namespace kit::detail {

class AccessibleTree;

// A decoded picture.
class Image {
 public:
  virtual ~Image() = default;
  // Device pixels.
  virtual Size PixelSize() const = 0;
};

// How a text is laid out and drawn.
struct TextFormat {
  FontInfo font;
  std::uint32_t color = 0xFF000000u;
  int align = 0;        // Align bits of values.h
  bool markup = false;  // the kit's mark-up (markup.h), fonts taken from `fonts`
  bool multiline = false;
  bool ellipsis = false;  // one line cut with "…" where it does not fit
  FontLookup fonts;
};

// How much room a text takes laid out at a width: lines wrapped there (multiline) or cut with "…"
// (ellipsis), each line set within the width by the format's horizontal alignment; `left` is
// where the leftmost line begins within the width. Fractional logical pixels, as laid out.
struct TextExtent {
  double left = 0;
  double width = 0;
  double height = 0;
};

class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual double DevicePixelRatio() const = 0;
  // Save/Restore bracket clips and opacity.
  virtual void Save() = 0;
  virtual void Restore() = 0;
  // Everything drawn from here on, clips included, is scaled by `factor` about the origin, until
  // Restore: a window shown smaller than its layout draws its layout through it.
  virtual void Scale(double factor) = 0;
  virtual void ClipRect(const Rect& rect) = 0;  // intersects with the current clip
  virtual void ClipRoundRect(const Rect& rect, Size radius) = 0;
  // Smooth (antialiased) edges for shapes and lines drawn from here on, until Restore.
  virtual void SetSmoothEdges(bool on) = 0;
  virtual void FillRect(const Rect& rect, std::uint32_t argb) = 0;
  virtual void FillVerticalGradient(const Rect& rect, std::uint32_t top, std::uint32_t bottom) = 0;
  virtual void FillRoundRect(const Rect& rect, Size radius, std::uint32_t argb) = 0;
  // A frame of `width` pixels inside `rect`.
  virtual void StrokeRect(const Rect& rect, std::uint32_t argb, int width) = 0;
  virtual void DrawLine(double x1, double y1, double x2, double y2, std::uint32_t argb,
                        double width, bool roundCaps) = 0;
  virtual void FillPolygon(const std::vector<Point>& points, std::uint32_t argb) = 0;
  // `source` in the image's device pixels; smooth scaling.
  virtual void DrawImage(const Image& image, const Rect& source, const Rect& dest,
                         double opacity) = 0;
  // Draws `text` laid out at `width` as TextEngine::Measure lays it out, the layout's top-left at
  // (x, y), clipped to `clip`. The canvas places nothing itself: where a text sits in its box is
  // the kit's (text_placement.h); format.align's vertical bits are not read here.
  virtual void DrawText(std::u16string_view text, double x, double y, int width, const Rect& clip,
                        const TextFormat& format) = 0;
};

// Measuring with the same engine the canvas draws with.
class TextEngine {
 public:
  virtual ~TextEngine() = default;
  // Width of `text` on one line.
  virtual int MeasureWidth(std::u16string_view text, const TextFormat& format) = 0;
  // The room the text takes laid out at `width` (see TextExtent).
  virtual TextExtent Measure(std::u16string_view text, int width, const TextFormat& format) = 0;
  virtual int LineHeight(const FontInfo& font) = 0;
  // The x offset of every caret stop of plain `text` on one line: size() + 1 values from 0.
  virtual std::vector<int> CaretStops(std::u16string_view text, const FontInfo& font) = 0;
};

enum class PointerAction { Move, Press, Release, DoubleClick, Wheel, Leave };
enum class MouseButton { None, Left, Right, Middle };

struct PointerEvent {
  PointerAction action = PointerAction::Move;
  Point pos;  // in the window's client area
  MouseButton button = MouseButton::None;
  int wheelDelta = 0;  // 120 a notch, positive away from the user
};

enum class Key {
  Other,
  Tab,
  Enter,
  Escape,
  Space,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  Backspace,
  Delete,
  PageUp,
  PageDown,
  F4
};

struct KeyEvent {
  Key key = Key::Other;
  std::u16string text;  // what the key types, if anything
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  char16_t letter = 0;  // the ASCII letter key pressed (upper case), for shortcuts
};

enum class Cursor { Arrow, Hand, IBeam };

// What a native window reports; implemented by the kit's window.
class NativeWindowEvents {
 public:
  virtual ~NativeWindowEvents() = default;
  // `dirty` is the part to repaint; the canvas is clipped to it.
  virtual void OnPaint(Canvas& canvas, const Rect& dirty) = 0;
  virtual void OnPointer(const PointerEvent& event) = 0;
  // True when the kit used the key.
  virtual bool OnKey(const KeyEvent& event) = 0;
  // The user or the window manager asks to close (Alt+F4, a popup clicked away).
  virtual void OnCloseRequest() = 0;
  virtual void OnTimer(std::uint32_t id) = 0;
  virtual void OnActivation(bool active) = 0;
  virtual void OnDpiChanged() = 0;
  // The tool tip to show at `pos`; empty for none.
  virtual std::u16string ToolTipAt(Point pos) = 0;
  // The window's controls as assistive technology reads them; null: the window publishes none.
  virtual AccessibleTree* Accessibility() { return nullptr; }
};

// What assistive technology reads of one control (kit/accessible.h), as the core reports it.
struct AccessInfo {
  AccessRole role = AccessRole::None;
  std::u16string name;
  std::u16string value;
  std::u16string description;  // the tool tip
  AccessStates states;
  Rect bounds;  // client coordinates, cut to what shows; empty when nothing of it shows
  std::optional<AccessRange> range;
};

// A window's accessibility tree as the core publishes it (access_tree.h): the controls shown
// that have a role, layouts left out. A backend holds controls only as handles it hands back
// here, and reads nothing of them itself; a handle is good until the window announces the
// control Gone (NativeWindow::AccessChanged).
class AccessibleTree {
 public:
  virtual ~AccessibleTree() = default;
  // What the window is called: the caption it shows (not necessarily its native title).
  virtual std::u16string WindowName() = 0;
  // The controls directly beneath `parent`; null: the window's top level.
  virtual std::vector<Control*> Children(const Control* parent) = 0;
  // Null: the window.
  virtual Control* Parent(const Control& control) = 0;
  // The deepest control at `client`; null for none.
  virtual Control* HitTest(Point client) = 0;
  // The control with the keyboard focus; null for none.
  virtual Control* Focus() = 0;
  virtual AccessInfo Info(const Control& control) = 0;
  // What a click does; false when the control has no such action or cannot take it now.
  virtual bool DoDefaultAction(Control& control) = 0;
};

struct NativeWindowOptions {
  Size size;  // of the whole window (client area = window; the kit draws its own frame)
  std::u16string title;
  std::u16string className;
  bool translucent = false;  // per-pixel alpha
  bool popup = false;        // topmost, no task bar entry, closes when clicked away
  class NativeWindow* owner = nullptr;
  AccessRole accessRole = AccessRole::Window;  // what assistive technology calls the window
};

class NativeWindow {
 public:
  virtual ~NativeWindow() = default;  // the native window goes; no event arrives after
  virtual void Show(bool show) = 0;   // showing also raises and activates
  virtual bool IsVisible() const = 0;
  virtual void Minimize() = 0;
  virtual void Restore() = 0;
  virtual bool IsMinimized() const = 0;
  virtual void BringToFront() = 0;
  virtual void Activate() = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool IsEnabled() const = 0;
  virtual void SetTopmost(bool topmost) = 0;
  virtual void Flash() = 0;
  // The program's icon resource `id`; false when there is none.
  virtual bool SetIcon(int resourceId) = 0;
  virtual std::u16string Title() const = 0;
  virtual Size ClientSize() const = 0;
  virtual void Resize(Size size) = 0;
  virtual void MoveTo(Point screen) = 0;
  // Screen rectangle of the whole window.
  virtual Rect FrameRect() const = 0;
  virtual Point ClientToScreen(Point client) const = 0;
  virtual void Invalidate(const Rect& rect) = 0;
  virtual void SetCursor(Cursor cursor) = 0;
  // The window system moves the window with the mouse (false: the kit moves it itself).
  virtual bool StartSystemMove() = 0;
  virtual bool SetTimer(std::uint32_t id, std::uint32_t periodMs) = 0;
  virtual bool KillTimer(std::uint32_t id) = 0;
  virtual void KillAllTimers() = 0;
  virtual bool IsTranslucent() const = 0;
  // Renders the window as it looks now into a PNG file.
  virtual bool RenderToPng(const std::string& path) = 0;
  // Something assistive technology reads of `control` (a control of this window) changed; the
  // backend tells the system's accessibility layer where one listens. After Gone the control is
  // not to be touched again.
  virtual void AccessChanged(const Control& /*control*/, AccessChange /*change*/) {}
};

// Runs a nested event loop until Quit; Quit before Run makes Run return at once.
class ModalLoop {
 public:
  virtual ~ModalLoop() = default;
  virtual void Run() = 0;
  virtual void Quit() = 0;
};

// Calls its function on the UI thread once for each Wake (any thread).
class Waker {
 public:
  virtual ~Waker() = default;
  virtual void Wake() = 0;
};

// A repeating timer that is not tied to a window (animations).
class Ticker {
 public:
  virtual ~Ticker() = default;
  virtual void Start(int periodMs) = 0;
  virtual void Stop() = 0;
  virtual bool IsActive() const = 0;
};

// What the controls of a window ask of the system besides drawing: measuring text with the
// canvas's engine, tickers for animations and the clipboard. The window host hands it to its
// controls through their paint manager, so no control reaches for the process-wide backend and a
// control tree can be measured with an engine of a test's own.
class ControlServices : public TextEngine {
 public:
  virtual std::unique_ptr<Ticker> CreateTicker(std::function<void()> onTick) = 0;
  virtual void SetClipboardText(const std::u16string& text) = 0;
};

class Backend : public ControlServices {
 public:
  // The backend of the running Application; null before it and after it.
  static Backend* Get();
  static void Install(Backend* backend);

  virtual std::unique_ptr<NativeWindow> CreateNativeWindow(NativeWindowEvents& events,
                                                           const NativeWindowOptions& options) = 0;
  // Whether the window system blends translucent windows with what lies below.
  virtual bool WindowSystemComposites() = 0;
  // PNG, JPEG, BMP or GIF bytes; null when they do not decode. With a background, transparent
  // pixels are laid over it.
  virtual std::shared_ptr<Image> DecodeImage(std::string_view bytes,
                                             std::optional<std::uint32_t> background) = 0;
  virtual std::unique_ptr<ModalLoop> CreateModalLoop() = 0;
  virtual std::shared_ptr<Waker> CreateWaker(std::function<void()> onWake) = 0;
  virtual void ProcessEvents() = 0;
  virtual bool IsUiThread() const = 0;
  virtual MessageResult ShowMessageBox(const MessageBoxRequest& request, NativeWindow* owner) = 0;
  // `target` is what ClassifyShellTarget let through as `kind` (a Link or a Folder), unchanged.
  virtual bool OpenWithShell(ShellTarget kind, const std::u16string& target) = 0;
  virtual std::optional<std::u16string> BrowseForFolder(NativeWindow* owner,
                                                        const std::u16string& title,
                                                        const std::u16string& start) = 0;
  // The work area (the screen less the task bar, panels and docks) of the monitor that holds
  // `screen`, or of the one nearest to it, in the coordinates of NativeWindow::FrameRect; empty
  // when the system reports no screen.
  virtual Rect WorkAreaAt(Point screen) = 0;
  // The work area of the primary monitor, where a window without an owner opens.
  virtual Rect PrimaryWorkArea() = 0;
  // A resource embedded in the program ("ZIPRES", 131); none when absent.
  virtual std::optional<std::string> ReadResource(std::u16string_view type, int id) = 0;
};

// The backend this build links; owns the system's application object.
std::unique_ptr<Backend> CreatePlatformBackend(int& argc, char** argv);

}  // namespace kit::detail
