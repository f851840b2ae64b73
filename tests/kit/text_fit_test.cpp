// Every text the program puts into a label of the real skin fits its control on one line: the
// longest forms of each text (speeds at every unit with the widest remaining time, order rows,
// status lines, buttons) are laid out by the kit and rendered, and both the laid-out box and the
// painted pixels must stay inside the control's text area and one line high.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit_test_support.h"
#include "real_skin_fixture.h"
#include "utf.h"

namespace {

using kittest::RecordingWindow;

// Where the control lives: the window's layout, the page to select in `MainTablayout` (-1 for
// none) and, for list rows, the row layout added to the window's `Orders` list.
struct Place {
  const char16_t* layout;
  int mainPage;
  const char16_t* rowLayout;
};

constexpr Place kProductPage{u"ReleaseDlg.xml", 0, nullptr};
constexpr Place kPayPage{u"ReleaseDlg.xml", 1, nullptr};
constexpr Place kDownloadPage{u"ReleaseDlg.xml", 2, nullptr};
constexpr Place kDownloadRow{u"ReleaseDlg.xml", 2, u"FileItem.xml"};
constexpr Place kHistoryWindow{u"OrdersDlg.xml", -1, nullptr};
constexpr Place kHistoryRow{u"OrdersDlg.xml", -1, u"OrderItem.xml"};

struct Case {
  Place place;
  const char16_t* control;
  std::vector<std::u16string> texts;  // the longest forms the program shows there
};

// The widest speed of each unit ("1024.00" just before the next unit takes over) with the widest
// remaining time; the second line is the example that wrapped in the field.
const std::vector<std::u16string> kSpeeds = {
    u"速度：1024.00B/s, 剩余时间：99:59:59", u"速度：1024.00kB/s, 剩余时间：99:59:59",
    u"速度：1024.00M/s, 剩余时间：99:59:59", u"速度：1024.00G/s, 剩余时间：99:59:59",
    u"速度：295.19kB/s, 剩余时间：00:00:02", u"速度：0.00B/s, 剩余时间：",
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {kDownloadRow, u"Info", kSpeeds},
      {kDownloadRow,
       u"State",
       {u"下载成功", u"开始下载", u"下载暂停", u"下载继续", u"停止下载", u"下载失败", u"就绪",
        u"校验失败", u"重试中（5/5）"}},
      {kDownloadRow, u"Filename", {u"starfare-part1.bin"}},
      {kDownloadPage, u"ToDownload", {u"开始下载", u"暂停下载"}},
      {kDownloadPage, u"ToOpenDir", {u"打开文件夹"}},
      {kDownloadPage, u"DiskSpace", {u"剩余", u"剩余: 0 GB", u"剩余: 99999 GB"}},
      {kPayPage,
       u"PayStatus",
       {u"获取支付二维码中", u"获取二维码失败", u"扫码成功，请支付！", u"应付：99999.99元"}},
      {kPayPage, u"PaywayName", {u"微信支付", u"支付宝"}},
      {kPayPage, u"WaitText", {u"正在获取二维码..."}},
      {kProductPage, u"Price", {u"-", u"99999.99"}},
      {kProductPage, u"ToHistory", {u"历史订单"}},
      {kProductPage, u"PluginDetail", {u"查看详情"}},
      {kProductPage, u"Tips", {u"选购技巧"}},
      {kHistoryWindow, u"uiTitle", {u"我的订单"}},
      {kHistoryRow, u"Time", {u"2026-12-31 23:59:59"}},
      {kHistoryRow, u"Price", {u"99999.99", u"0.00"}},
      {kHistoryRow, u"Status", {u"<c #1473e6>已支付</c>", u"正在支付", u"<c #ff0000>未支付</c>"}},
      {kHistoryRow, u"Handle", {u"去下载", u"去支付"}},
  };
  return cases;
}

std::string Utf8(const std::u16string& text) { return kit::detail::Utf16ToUtf8(text); }

// Bounding box of the pixels that differ between two renderings of the same control; empty when
// none does.
kit::Rect ChangedPixels(const kittest::Picture& a, const kittest::Picture& b) {
  kit::Rect box;
  for (int y = 0; y < std::min(a.height, b.height); ++y) {
    for (int x = 0; x < std::min(a.width, b.width); ++x) {
      if (a.Pixel(x, y) == b.Pixel(x, y)) continue;
      if (box.IsEmpty()) {
        box = kit::Rect{x, y, x + 1, y + 1};
      } else {
        box = kit::Rect{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                        std::max(box.bottom, y + 1)};
      }
    }
  }
  return box;
}

kittest::Picture Render(kit::WindowImplBase& window, kit::Control* control) {
  return kittest::Grab(window, control->GetPos());
}

using TextFit = kittest::RealSkinTest;

TEST_F(TextFit, EveryLabelOfTheSkinHoldsItsLongestTextOnOneLine) {
  for (const Case& c : Cases()) {
    const std::string where = Utf8(c.place.layout) + " " +
                              (c.place.rowLayout ? Utf8(c.place.rowLayout) + " " : "") +
                              Utf8(c.control);
    RecordingWindow window(c.place.layout);
    ASSERT_TRUE(window.Create(nullptr, u"fit")) << where;
    kit::PaintManager& pm = window.GetPaintManager();
    kit::Control* scope = pm.GetRoot();
    if (c.place.rowLayout) {
      kit::DialogBuilder builder;
      std::unique_ptr<kit::Control> row = builder.Create(c.place.rowLayout, pm);
      ASSERT_NE(row, nullptr) << builder.LastError();
      scope = row.get();
      ASSERT_TRUE(pm.Find<kit::List>(u"Orders")->Add(std::move(row))) << where;
    }
    if (c.place.mainPage >= 0) {
      pm.Find<kit::TabLayout>(u"MainTablayout")->SelectItem(c.place.mainPage);
      if (auto* downloads = pm.Find<kit::TabLayout>(u"DownTablayout")) downloads->SelectItem(1);
    }
    kit::Control* control = pm.FindSubControlByName(scope, c.control);
    ASSERT_NE(control, nullptr) << where;
    control->SetVisible(true);
    window.ShowWindow(true);
    kittest::Pump(20);
    ASSERT_GT(control->GetPos().Width(), 0) << where << " is not laid out";

    control->SetText(u"");
    kittest::Pump(5);
    const kittest::Picture empty = Render(window, control);
    for (const std::u16string& text : c.texts) {
      SCOPED_TRACE(where + ": " + Utf8(text));
      control->SetText(text);
      kittest::Pump(5);
      const kit::Rect area = control->GetTextArea();
      const kit::Rect laid = control->GetTextBounds();
      const int line = control->GetTextLineHeight();
      EXPECT_GE(laid.left, area.left);
      EXPECT_LE(laid.right, area.right)
          << "text is " << laid.Width() << " px, room " << area.Width();
      // Glyphs from a fallback face (the CJK ones) may stand a pixel taller than the font's own
      // line; a second line would double it.
      EXPECT_LT(laid.Height(), 2 * line) << "text takes more than one line";

      // What is painted: inside the text area and one line high.
      const kit::Rect painted = ChangedPixels(empty, Render(window, control));
      ASSERT_FALSE(painted.IsEmpty()) << "nothing painted";
      const kit::Rect pos = control->GetPos();
      EXPECT_GE(painted.left + pos.left, area.left);
      EXPECT_LE(painted.right + pos.left, area.right);
      EXPECT_LT(painted.Height(), 2 * line);
    }
    window.DestroyWindow();
  }
}

}  // namespace
