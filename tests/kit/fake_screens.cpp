/*
 * Takes the place of the installed backend while keeping a reference to the one it displaced. Work
 * area questions are answered from the list given at construction, by distance for a point and by
 * position for the primary screen. The other overrides pass their arguments to the displaced
 * backend and return its answer. Nested instances must be destroyed in reverse order of creation,
 * because each puts back the backend it found.
 */
#include "fake_screens.h"

#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace kittest {
namespace {

// Throws rather than returning null, so callers can bind a reference at once. For the constructor
// this happens before Install, so a failed construction leaves the installed backend alone.
kit::detail::Backend& RunningBackend() {
  kit::detail::Backend* backend = kit::detail::Backend::Get();
  if (!backend) throw std::logic_error("FakeScreens needs a running application");
  return *backend;
}

// Squared distance to the nearest pixel of the area, 0 inside it. The right and bottom edges are
// exclusive, hence the + 1: with right at 100, x = 99 gives 0 and x = 100 gives 1.
long long DistanceSquared(const kit::Rect& area, kit::Point p) {
  const long long dx = p.x < area.left     ? area.left - p.x
                       : p.x >= area.right ? p.x - area.right + 1
                                           : 0;
  const long long dy = p.y < area.top       ? area.top - p.y
                       : p.y >= area.bottom ? p.y - area.bottom + 1
                                            : 0;
  return dx * dx + dy * dy;
}

}  // namespace

FakeScreens::FakeScreens(std::vector<kit::Rect> workAreas)
    : real_(RunningBackend()), workAreas_(std::move(workAreas)) {
  // Must come after real_ is bound: in the other order real_ would refer to this object and each
  // forwarded call would recurse.
  kit::detail::Backend::Install(this);
}

FakeScreens::~FakeScreens() { kit::detail::Backend::Install(&real_); }

// Asks whichever backend is installed at the time of the call, so during a FakeScreens' lifetime
// the panel comes off that object's first area. The height is not clamped.
kit::Rect FakeScreens::PrimaryLessPanel(int panel) {
  kit::Rect area = RunningBackend().PrimaryWorkArea();
  area.bottom -= panel;
  return area;
}

kit::Rect FakeScreens::WorkAreaAt(kit::Point screen) {
  const kit::Rect* nearest = nullptr;
  // Distances are never negative, so -1 marks that no area has been looked at yet.
  long long best = -1;
  for (const kit::Rect& area : workAreas_) {
    const long long distance = DistanceSquared(area, screen);
    // The strict comparison lets the earlier area win a tie. A point outside every area still gets
    // the nearest one; only an empty list leads to the default Rect.
    if (best < 0 || distance < best) {
      best = distance;
      nearest = &area;
    }
  }
  return nearest ? *nearest : kit::Rect{};
}

kit::Rect FakeScreens::PrimaryWorkArea() {
  return workAreas_.empty() ? kit::Rect{} : workAreas_.front();
}

std::unique_ptr<kit::detail::NativeWindow> FakeScreens::CreateNativeWindow(
    kit::detail::NativeWindowEvents& events, const kit::detail::NativeWindowOptions& options) {
  return real_.CreateNativeWindow(events, options);
}
bool FakeScreens::WindowSystemComposites() { return real_.WindowSystemComposites(); }
std::shared_ptr<kit::detail::Image> FakeScreens::DecodeImage(
    std::string_view bytes, std::optional<std::uint32_t> background) {
  return real_.DecodeImage(bytes, background);
}
std::unique_ptr<kit::detail::ModalLoop> FakeScreens::CreateModalLoop() {
  return real_.CreateModalLoop();
}
std::shared_ptr<kit::detail::Waker> FakeScreens::CreateWaker(std::function<void()> onWake) {
  return real_.CreateWaker(std::move(onWake));
}
void FakeScreens::ProcessEvents() { real_.ProcessEvents(); }
bool FakeScreens::IsUiThread() const { return real_.IsUiThread(); }
kit::MessageResult FakeScreens::ShowMessageBox(const kit::MessageBoxRequest& request,
                                               kit::detail::NativeWindow* owner) {
  return real_.ShowMessageBox(request, owner);
}
bool FakeScreens::OpenWithShell(kit::detail::ShellTarget kind, const std::u16string& target) {
  return real_.OpenWithShell(kind, target);
}
std::optional<std::u16string> FakeScreens::BrowseForFolder(kit::detail::NativeWindow* owner,
                                                           const std::u16string& title,
                                                           const std::u16string& start) {
  return real_.BrowseForFolder(owner, title, start);
}
std::optional<std::string> FakeScreens::ReadResource(std::u16string_view type, int id) {
  return real_.ReadResource(type, id);
}
std::unique_ptr<kit::detail::Ticker> FakeScreens::CreateTicker(std::function<void()> onTick) {
  return real_.CreateTicker(std::move(onTick));
}
void FakeScreens::SetClipboardText(const std::u16string& text) { real_.SetClipboardText(text); }
int FakeScreens::MeasureWidth(std::u16string_view text, const kit::detail::TextFormat& format) {
  return real_.MeasureWidth(text, format);
}
kit::detail::TextExtent FakeScreens::Measure(std::u16string_view text, int width,
                                             const kit::detail::TextFormat& format) {
  return real_.Measure(text, width, format);
}
int FakeScreens::LineHeight(const kit::FontInfo& font) { return real_.LineHeight(font); }
std::vector<int> FakeScreens::CaretStops(std::u16string_view text, const kit::FontInfo& font) {
  return real_.CaretStops(text, font);
}

}  // namespace kittest
