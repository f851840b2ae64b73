#pragma once
// Shared pieces of the kit tests on the Qt backend: an in-memory skin built from the fixture
// layouts, generated pictures, pumping the event loop and grabbing what a window shows.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "recording_window.h"

class QImage;
class QWidget;

namespace kittest {

// ZIP archive bytes holding `files` (path -> content).
std::string MakeZip(const std::map<std::string, std::string>& files);
// PNG bytes of a w x h picture filled with `argb`.
std::string PngBytes(int width, int height, std::uint32_t argb);
// The fixture layouts of tests/fixtures/kit plus a few pictures, and `extra` on top.
std::map<std::string, std::string> FixtureFiles();
void UseSkin(const std::map<std::string, std::string>& files);
void UseFixtureSkin();
// The program's real skin as built (skin.zip); empty when the tests were built without it.
std::string BuiltSkinArchive();
// Runs the event loop until `done` is true or about `maxMs` have passed.
bool PumpUntil(const std::function<bool()>& done, int maxMs = 5000);
void Pump(int ms);
// The Qt backend's widget behind a created window, and what it shows now (all of it, or the part
// `area` of it in window coordinates).
QWidget* HostWidget(kit::WindowImplBase& window);
QImage Grab(kit::WindowImplBase& window);
QImage Grab(kit::WindowImplBase& window, const kit::Rect& area);

}  // namespace kittest
