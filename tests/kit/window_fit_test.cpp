// Windows open where the user can reach them: the main window inside the work area of its screen
// (at a smaller scale where it would not fit), centred there, every control of every page on the
// screen and answering a click; an owned window, a menu and a drop-down on the screen of the
// window they belong to. The screens are a test's own (fake_screens.h) around the real backend;
// kit_tests.WindowFit* runs these once more on a 1366 x 768 screen at 125 % and on a 1024 x 600
// one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>

#include "fake_screens.h"
#include "kit_test_support.h"
#include "popup_rules.h"
#include "real_skin_fixture.h"
#include "window_host.h"

namespace {

using kittest::FakeScreens;
using kittest::RecordingWindow;

// A panel along the bottom of the screen, as desktops have (a task bar, a dock).
constexpr int kPanel = 40;

using WindowFit = kittest::RealSkinTest;

std::string Show(const kit::Rect& r) {
  std::ostringstream out;
  out << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
  return out.str();
}

bool Inside(const kit::Rect& inner, const kit::Rect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// A control's rectangle on the screen.
kit::Rect OnScreen(kit::WindowImplBase& window, const kit::Rect& client) {
  const kit::Point topLeft = window.ClientToScreen(kit::Point{client.left, client.top});
  const kit::Point bottomRight = window.ClientToScreen(kit::Point{client.right, client.bottom});
  return kit::Rect{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

kit::Rect Intersect(const kit::Rect& a, const kit::Rect& b) {
  return kit::Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                   std::min(a.bottom, b.bottom)};
}

// Calls `visit` for every control shown on the window now, with the part of it that shows (its
// rectangle cut by its containers': a slide scrolled out of view shows nothing).
void ForEachShown(kit::Control* control, const kit::Rect& clip,
                  const std::function<void(kit::Control&, const kit::Rect&)>& visit) {
  if (!control || !control->IsVisible()) return;
  const kit::Rect shows = Intersect(control->GetPos(), clip);
  if (shows.IsEmpty()) return;
  visit(*control, shows);
  if (auto* container = dynamic_cast<kit::Container*>(control)) {
    for (int i = 0; i < container->GetCount(); ++i) {
      ForEachShown(container->GetItemAt(i), shows, visit);
    }
  }
}

// Clicks a control the way the user would: at its centre as the window shows it.
void ClickOn(RecordingWindow& window, kit::Control& control) {
  const kit::Rect r = control.GetPos();
  const kit::Point centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  const kittest::Surface surface = kittest::SurfaceOf(window);
  const kit::Point screen = window.ClientToScreen(centre);
  const kit::Point origin = kittest::ToScreen(surface, kit::Point{0, 0});
  kittest::Click(surface, kit::Point{screen.x - origin.x, screen.y - origin.y});
}

TEST_F(WindowFit, TheMainWindowOpensCentredInsideTheWorkAreaWithEveryControlReachable) {
  FakeScreens screens({FakeScreens::PrimaryLessPanel(kPanel)});
  const kit::Rect work = screens.PrimaryWorkArea();
  RecordingWindow window(u"ReleaseDlg.xml");
  ASSERT_TRUE(window.Create(nullptr, u"Downloader"));
  window.CenterWindow();
  window.ShowWindow(true);
  kittest::Pump(50);

  const kit::Rect frame = window.GetWindowRect();
  ASSERT_TRUE(Inside(frame, work)) << Show(frame) << " in " << Show(work);
  EXPECT_LE(std::abs((frame.left - work.left) - (work.right - frame.right)), 1) << Show(frame);
  EXPECT_LE(std::abs((frame.top - work.top) - (work.bottom - frame.bottom)), 1) << Show(frame);
  // Smaller than its layout only where the layout would not fit, and never below the floor.
  const double scale = window.Host()->Scale();
  EXPECT_GE(scale, kit::detail::kSmallestFitScale);
  if (scale < 1.0) {
    EXPECT_TRUE(frame.Width() / scale > work.Width() + 1 ||
                frame.Height() / scale > work.Height() + 1)
        << "scale " << scale << " for " << Show(frame) << " in " << Show(work);
  }

  // Every control of every page lies on the screen.
  auto* pages = window.GetPaintManager().Find<kit::TabLayout>(u"MainTablayout");
  ASSERT_NE(pages, nullptr);
  for (int page = 0; page < pages->GetCount(); ++page) {
    pages->SelectItem(page);
    kittest::Pump(20);
    kit::Control* root = window.GetPaintManager().GetRoot();
    ForEachShown(root, root->GetPos(), [&](kit::Control& control, const kit::Rect& shows) {
      const kit::Rect at = OnScreen(window, shows);
      std::string name(control.GetName().begin(), control.GetName().end());
      EXPECT_TRUE(at.IsEmpty() || Inside(at, work))
          << "page " << page << ", " << name << " at " << Show(at) << " outside " << Show(work);
    });
  }

  // The minimise button (top right) and the service corner (bottom right) answer a click where
  // they are shown.
  pages->SelectItem(0);
  kittest::Pump(20);
  for (const char16_t* name : {u"minbtn", u"kfBtn"}) {
    kit::Control* control = window.GetPaintManager().FindControl(name);
    ASSERT_NE(control, nullptr);
    window.clicks.clear();
    ClickOn(window, *control);
    ASSERT_TRUE(kittest::PumpUntil([&] { return !window.clicks.empty(); }))
        << "no click reached "
        << std::string(name, name + std::char_traits<char16_t>::length(name));
    EXPECT_EQ(window.clicks.front(), name);
  }
  window.DestroyWindow();
}

TEST_F(WindowFit, OwnedWindowsAndMenusOpenOnTheirOwnersScreen) {
  // The primary screen on the left, a larger one to its right; the main window on the right one.
  const kit::Rect left = FakeScreens::PrimaryLessPanel(kPanel);
  const kit::Rect right{left.right, left.top, left.right + 1920, left.top + 1040};
  FakeScreens screens({left, right});
  RecordingWindow main(u"ReleaseDlg.xml");
  ASSERT_TRUE(main.Create(nullptr, u"Downloader"));
  main.PlaceAt(kit::Point{right.left + 300, right.top + 100});
  main.ShowWindow(true);
  kittest::Pump(50);
  const kit::Rect mainFrame = main.GetWindowRect();
  ASSERT_TRUE(Inside(mainFrame, right)) << Show(mainFrame);

  // The order history window, made at the origin of the primary screen, opens centred on the
  // main window, inside the right-hand screen.
  RecordingWindow history(u"OrdersDlg.xml");
  ASSERT_TRUE(history.Create(&main, u"History"));
  history.CenterWindow();
  history.ShowWindow(true);
  kittest::Pump(20);
  const kit::Rect frame = history.GetWindowRect();
  EXPECT_TRUE(Inside(frame, right)) << Show(frame) << " in " << Show(right);
  EXPECT_LE(std::abs((frame.left + frame.right) - (mainFrame.left + mainFrame.right)), 2)
      << Show(frame) << " on " << Show(mainFrame);
  history.DestroyWindow();

  // A menu asked for near the right screen's bottom-right corner stays on that screen; one asked
  // for near the left screen's right edge stays on the left one instead of spilling over.
  struct Case {
    const char* what;
    kit::Point at;
    kit::Rect screen;
  };
  const Case cases[] = {
      {"right screen, bottom-right corner", {right.right - 10, right.bottom - 10}, right},
      {"left screen, right edge", {left.right - 10, left.top + 200}, left},
  };
  for (const Case& c : cases) {
    kit::MenuWnd menu;
    ASSERT_TRUE(menu.Init(u"Menu.xml", c.at, main)) << c.what;
    kittest::Pump(20);
    const kit::Rect placed = menu.GetWindowRect();
    EXPECT_TRUE(Inside(placed, c.screen)) << c.what << ": " << Show(placed);
    menu.DestroyWindow();
  }
  main.DestroyWindow();
}

}  // namespace
