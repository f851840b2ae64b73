/*
 * Tells whether translucent windows get blended, first from a forced answer, then from the name of
 * Qt's platform plugin. Only xcb needs a live query: it builds the selection name for the
 * display's screen, looks up its atom and asks the X server who owns it. Both requests wait for
 * their reply and nothing is cached.
 */
#include "compositing.h"

#include <QGuiApplication>
#include <QString>
#if defined(TARNWICK_KIT_X11)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

#include <cstdlib>
#include <memory>
#include <string>

namespace kit::detail {
namespace {

std::optional<bool> g_override;

#if defined(TARNWICK_KIT_X11)
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
// xcb allocates replies with malloc and leaves the caller to free them.
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

// The screen number of the display name (":0.1" -> 1); 0 when it names none.
int ScreenOfDisplayName(const char* name) {
  if (!name) return 0;
  const std::string display(name);
  const std::size_t colon = display.rfind(':');
  // Starting at the last colon skips dots in a host name: "a.b:0.1" gives 1 and "a.b:0" gives 0.
  const std::size_t dot = display.find('.', colon == std::string::npos ? 0 : colon);
  if (dot == std::string::npos) return 0;
  return std::atoi(display.c_str() + dot + 1);
}

bool X11CompositorRunning() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return false;
  const std::string atomName =
      "_NET_WM_CM_S" + std::to_string(ScreenOfDisplayName(std::getenv("DISPLAY")));
  // The 1 asks for an existing atom only, so the lookup never creates the name on the server.
  XcbReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(atomName.size()), atomName.c_str()),
      nullptr));
  if (!atom || atom->atom == XCB_ATOM_NONE) return false;  // nobody ever claimed it
  XcbReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
      connection, xcb_get_selection_owner(connection, atom->atom), nullptr));
  return owner && owner->owner != XCB_WINDOW_NONE;
}

#endif

}  // namespace

bool WindowSystemComposites() {
  // This tests whether an answer is set, not its value, so a forced false also returns here.
  if (g_override) return *g_override;
  const QString platform = QGuiApplication::platformName();
  if (platform.startsWith(QLatin1String("wayland"))) return true;
#if defined(TARNWICK_KIT_X11)
  if (platform == QLatin1String("xcb")) return X11CompositorRunning();
#endif
  // Windows 8 and later always compose the desktop.
  if (platform == QLatin1String("windows")) return true;
  return platform == QLatin1String("offscreen");
}

void OverrideCompositing(std::optional<bool> composites) { g_override = composites; }

}  // namespace kit::detail
