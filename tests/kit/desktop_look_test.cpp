// How windows look on a real desktop: the shadow only where the window system blends it (a plain
// border otherwise, same content size), the 2x pictures on high-density screens, and message
// boxes that carry the program's icon, plain buttons, their owner's centre and the usual keys;
// and a part of a window repainted alone (Qt repaints just the part grabbed) against the whole.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "backend.h"
#include "compositing.h"
#include "image_cache.h"
#include "kit_test_support.h"
#include "kit_test_support_qt.h"
#include "message_box_dialog.h"
#include "painter.h"
#include "qt_canvas.h"
#include "window_host.h"

namespace {

using kittest::RecordingWindow;

class DesktopLook : public ::testing::Test {
 protected:
  void SetUp() override { kittest::UseFixtureSkin(); }
  void TearDown() override {
    kit::detail::OverrideCompositing(std::nullopt);
    kittest::UseFixtureSkin();
  }
};

TEST_F(DesktopLook, WithoutCompositorTheShadowBecomesABorderAroundTheSameContent) {
  kit::detail::OverrideCompositing(true);
  RecordingWindow shadowed;
  ASSERT_TRUE(shadowed.Create(nullptr, u"shadow"));
  const kit::Rect shadowedClient = shadowed.Host()->ClientRect();
  EXPECT_TRUE(shadowed.Host()->DrawsShadow());
  EXPECT_TRUE(shadowed.Host()->Native().IsTranslucent());
  EXPECT_EQ(shadowed.GetWindowRect().Width(), 420);

  kit::detail::OverrideCompositing(false);
  RecordingWindow plain;
  ASSERT_TRUE(plain.Create(nullptr, u"plain"));
  kit::detail::WindowHost* host = plain.Host();
  EXPECT_FALSE(host->DrawsShadow());
  EXPECT_FALSE(host->Native().IsTranslucent());
  const kit::Rect client = host->ClientRect();
  EXPECT_EQ(client.Width(), shadowedClient.Width());
  EXPECT_EQ(client.Height(), shadowedClient.Height());
  EXPECT_EQ(client.left, 1);
  EXPECT_EQ(host->Native().ClientSize().cx, client.Width() + 2);
  EXPECT_EQ(host->Native().ClientSize().cy, client.Height() + 2);
  EXPECT_EQ(plain.GetPaintManager().GetRoot()->GetPos().Width(), client.Width());

  plain.ShowWindow(true);
  kittest::Pump(20);
  const QImage image = kittest::GrabImage(plain);
  ASSERT_FALSE(image.isNull());
  const QColor border(0xDC, 0xE0, 0xE6);
  for (int x = 0; x < image.width(); ++x) {
    ASSERT_EQ(QColor(image.pixel(x, 0)), border) << "top edge at x=" << x;
    ASSERT_EQ(QColor(image.pixel(x, image.height() - 1)), border) << "bottom edge at x=" << x;
  }
  for (int y = 0; y < image.height(); ++y) {
    ASSERT_EQ(QColor(image.pixel(0, y)), border) << "left edge at y=" << y;
    ASSERT_EQ(QColor(image.pixel(image.width() - 1, y)), border) << "right edge at y=" << y;
  }
  // Nothing of the window is left transparent (it would show black without a compositor).
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      ASSERT_EQ(qAlpha(image.pixel(x, y)), 255) << x << "," << y;
  plain.DestroyWindow();
  shadowed.DestroyWindow();
}

TEST_F(DesktopLook, TheSkinsBorderColourIsUsed) {
  kit::detail::OverrideCompositing(false);
  auto files = kittest::FixtureFiles();
  std::string& main = files["Main.xml"];
  const std::string key = "shadowsize=\"10\"";
  main.replace(main.find(key), key.size(), key + " bordercolor=\"#FF112233\"");
  kittest::UseSkin(files);
  RecordingWindow window;
  ASSERT_TRUE(window.Create(nullptr, u"border"));
  window.ShowWindow(true);
  kittest::Pump(20);
  const QImage image = kittest::GrabImage(window);
  EXPECT_EQ(QColor(image.pixel(0, image.height() / 2)), QColor(0x11, 0x22, 0x33));
  window.DestroyWindow();
}

// A 2 x 2 picture and its 4 x 4 double-density twin whose quadrants have different colours.
std::map<std::string, std::string> SkinWithTwoDensities() {
  auto files = kittest::FixtureFiles();
  files["Images/dot.png"] = kittest::PngBytes(2, 2, 0xFFFF0000);
  QImage sharp(4, 4, QImage::Format_ARGB32);
  sharp.fill(QColor(0, 0, 255));
  QPainter(&sharp).fillRect(0, 0, 2, 2, QColor(0, 255, 0));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  sharp.save(&buffer, "PNG");
  files["Images/dot@2x.png"] = png.toStdString();
  files["Images/plain.png"] = kittest::PngBytes(2, 2, 0xFF00FFFF);
  return files;
}

TEST_F(DesktopLook, HighDensityScreensGetTheDoubleSizePicture) {
  kittest::UseSkin(SkinWithTwoDensities());
  kit::detail::ImageCache cache;
  const kit::detail::CachedImage& normal = cache.Get(u"Images/dot.png", 1.0);
  ASSERT_TRUE(normal);
  EXPECT_EQ(normal.image->PixelSize(), (kit::Size{2, 2}));
  EXPECT_EQ(normal.density, 1.0);
  const kit::detail::CachedImage& sharp = cache.Get(u"Images/dot.png", 2.0);
  ASSERT_TRUE(sharp);
  EXPECT_EQ(sharp.image->PixelSize(), (kit::Size{4, 4}));
  EXPECT_EQ(sharp.density, 2.0);
  EXPECT_EQ(sharp.LogicalSize(), (kit::Size{2, 2}));
  // A picture without a twin is used as it is.
  EXPECT_EQ(cache.Get(u"Images/plain.png", 2.0).image->PixelSize(), (kit::Size{2, 2}));
  EXPECT_EQ(kit::detail::DoubleDensityName(u"Images\\Header\\slide0.jpg"),
            u"Images\\Header\\slide0@2x.jpg");
  EXPECT_EQ(kit::detail::DoubleDensityName(u"Images.v2/plain"), u"Images.v2/plain@2x");

  // Painting on a 2x surface: a source part given in logical pixels takes the matching device
  // pixels of the twin, one device pixel each, unblurred.
  RecordingWindow window;
  ASSERT_TRUE(window.Create(nullptr, u"dpr"));
  QImage canvas(4, 4, QImage::Format_ARGB32);
  canvas.setDevicePixelRatio(2.0);
  canvas.fill(Qt::white);
  {
    QPainter raw(&canvas);
    kit::detail::QtCanvas qtCanvas(raw);
    kit::detail::Painter painter(qtCanvas, &window.GetPaintManager(), kit::Rect{0, 0, 2, 2});
    ASSERT_TRUE(painter.DrawImage(u"file='Images/dot.png' source='0,0,1,1'"));
  }
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(QColor(canvas.pixel(x, y)), QColor(0, 255, 0)) << x << y;
  window.DestroyWindow();
}

// A repaint of part of a window (a row's progress) gives the pixels the whole picture has there:
// the window's rounded corners are cut where the part reaches them, and only there.
TEST_F(DesktopLook, APartRepaintedShowsWhatTheWholePictureShowsThere) {
  std::map<std::string, std::string> files = kittest::FixtureFiles();
  std::string& main = files["Main.xml"];
  const std::string small = "roundcorner=\"2,2\"";
  const std::size_t corner = main.find(small);
  ASSERT_NE(corner, std::string::npos);
  main.replace(corner, small.size(), "roundcorner=\"12,12\"");
  kittest::UseSkin(files);
  kit::detail::OverrideCompositing(true);
  RecordingWindow window;
  ASSERT_TRUE(window.Create(nullptr, u"Fixture"));
  window.ShowWindow(true);
  kittest::Pump(20);
  const QImage whole = kittest::GrabImage(window);
  const kit::Rect c = window.GetPaintManager().GetRoot()->GetPos();
  const int midX = (c.left + c.right) / 2;
  const int midY = (c.top + c.bottom) / 2;
  const struct {
    const char* name;
    kit::Rect area;
  } parts[] = {
      {"middle", {midX - 30, midY - 20, midX + 30, midY + 20}},
      {"top edge between the corners", {midX - 30, c.top, midX + 30, c.top + 20}},
      {"top left corner", {c.left, c.top, c.left + 30, c.top + 30}},
      {"top right corner", {c.right - 30, c.top, c.right, c.top + 30}},
      {"bottom left corner", {c.left, c.bottom - 30, c.left + 30, c.bottom}},
      {"bottom right corner", {c.right - 30, c.bottom - 30, c.right, c.bottom}},
      {"a corner's last pixel", {c.right - 12, c.bottom - 12, c.right - 11, c.bottom - 11}},
  };
  for (const auto& part : parts) {
    const QImage repainted = kittest::GrabImage(window, part.area);
    const QImage expected =
        whole.copy(part.area.left, part.area.top, part.area.Width(), part.area.Height());
    EXPECT_EQ(repainted.convertToFormat(QImage::Format_ARGB32),
              expected.convertToFormat(QImage::Format_ARGB32))
        << part.name;
  }
  // The corner is cut at all: its outermost pixel is not the content's opaque white.
  EXPECT_NE(whole.pixel(c.left, c.top), 0xFFFFFFFFu);
  window.DestroyWindow();
}

kit::MessageBoxRequest Request(kit::MessageButtons buttons) {
  return kit::MessageBoxRequest{nullptr,    u"所有文件已全部下载完成，请按教程安装使用！",
                                u"恭喜您!", kit::MessageIcon::Information,
                                buttons,    u"点击“确定”后将打开下载文件夹，程序随即关闭。"};
}

QIcon TestIcon() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::darkCyan);
  return QIcon(pixmap);
}

TEST_F(DesktopLook, MessageBoxKeepsTextsAndDropsButtonIcons) {
  RecordingWindow owner;
  ASSERT_TRUE(owner.Create(nullptr, u"owner"));
  const QIcon icon = TestIcon();
  kittest::HostWidget(owner)->setWindowIcon(icon);
  owner.ShowWindow(true);
  kittest::Pump(10);
  for (kit::MessageButtons buttons : {kit::MessageButtons::Ok, kit::MessageButtons::YesNo}) {
    kit::detail::MessageBoxDialog box(Request(buttons), kittest::HostWidget(owner));
    EXPECT_EQ(box.text(), QStringLiteral("所有文件已全部下载完成，请按教程安装使用！"));
    // What confirming does, under the text.
    EXPECT_EQ(box.informativeText(),
              QStringLiteral("点击“确定”后将打开下载文件夹，程序随即关闭。"));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("恭喜您!"));
    EXPECT_EQ(box.icon(), QMessageBox::Information);
    EXPECT_EQ(box.buttons().size(), buttons == kit::MessageButtons::YesNo ? 2 : 1);
    for (QAbstractButton* button : box.buttons()) EXPECT_TRUE(button->icon().isNull());
    QStringList texts;
    for (QAbstractButton* button : box.buttons()) texts.push_back(button->text());
    texts.sort();
    const QStringList expected = buttons == kit::MessageButtons::YesNo
                                     ? QStringList{QStringLiteral("否"), QStringLiteral("是")}
                                     : QStringList{QStringLiteral("确定")};
    EXPECT_EQ(texts, expected) << texts.join(u',').toStdString();
    EXPECT_EQ(box.windowIcon().cacheKey(), icon.cacheKey());
    box.show();
    kittest::Pump(20);
    const QPoint ownerCentre = kittest::HostWidget(owner)->frameGeometry().center();
    EXPECT_LE((box.frameGeometry().center() - ownerCentre).manhattanLength(), 2)
        << "box not centred on its owner";
    box.hide();
  }
  owner.DestroyWindow();
}

// Runs the box modally and presses `key` once it is up; returns the answer.
kit::MessageResult AnswerWithKey(kit::MessageButtons buttons, Qt::Key key, bool* wasModal,
                                 bool* timedOut) {
  kit::detail::MessageBoxDialog box(Request(buttons), nullptr);
  QTimer::singleShot(0, &box, [&box, key, wasModal] {
    *wasModal = box.isModal() || box.windowModality() != Qt::NonModal;
    QTest::keyClick(&box, key);
  });
  // The deadline: a box the key did not close is closed here, and the test fails.
  QTimer::singleShot(5000, &box, [&box, timedOut] {
    *timedOut = true;
    box.done(-1);
  });
  return box.Run();
}

TEST_F(DesktopLook, MessageBoxEnterTakesTheDefaultAndEscapeTheCancellingButton) {
  struct KeyCase {
    kit::MessageButtons buttons;
    Qt::Key key;
    kit::MessageResult expected;
  };
  const KeyCase cases[] = {
      {kit::MessageButtons::YesNo, Qt::Key_Return, kit::MessageResult::Yes},
      {kit::MessageButtons::YesNo, Qt::Key_Enter, kit::MessageResult::Yes},
      {kit::MessageButtons::YesNo, Qt::Key_Escape, kit::MessageResult::No},
      {kit::MessageButtons::Ok, Qt::Key_Return, kit::MessageResult::Ok},
      {kit::MessageButtons::Ok, Qt::Key_Escape, kit::MessageResult::Ok},
  };
  for (const KeyCase& c : cases) {
    bool modal = false;
    bool timedOut = false;
    EXPECT_EQ(AnswerWithKey(c.buttons, c.key, &modal, &timedOut), c.expected) << "key " << c.key;
    EXPECT_FALSE(timedOut) << "the key did not close the box, key " << c.key;
    EXPECT_FALSE(modal) << "a box owned by no window blocks no window";
  }
}

// A box owned by no window (a transfer's) leaves the program's windows usable while it is up,
// and when the window's run ends under it (the user closed the window) the box ends with it
// instead of holding the run.
TEST_F(DesktopLook, ABoxOwnedByNoWindowLeavesTheWindowUsableAndEndsWithItsRun) {
  RecordingWindow owner;
  ASSERT_TRUE(owner.Create(nullptr, u"owner"));
  owner.ShowWindow(true);
  kittest::Pump(10);
  bool boxReturned = false;
  bool boxUp = false;
  bool blocked = true;
  const kittest::OneShot showBox(10, [&] {
    kit::detail::MessageBoxDialog box(Request(kit::MessageButtons::YesNo), nullptr);
    EXPECT_EQ(box.Run(), kit::MessageResult::No);
    boxReturned = true;
  });
  const kittest::OneShot look(200, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      boxUp = boxUp || (qobject_cast<QMessageBox*>(widget) != nullptr && widget->isVisible());
    }
    blocked = QApplication::activeModalWidget() != nullptr || !owner.IsWindowEnabled();
    kit::Control* kf = owner.GetPaintManager().FindControl(u"kfBtn");
    const kit::Rect pos = kf->GetPos();
    kittest::Click(kittest::SurfaceOf(owner),
                   kit::Point{(pos.left + pos.right) / 2, (pos.top + pos.bottom) / 2});
    owner.Close();
  });
  owner.ShowModal();
  EXPECT_TRUE(boxUp);
  EXPECT_FALSE(blocked) << "the box blocked its window";
  EXPECT_EQ(owner.clicks, (std::vector<std::u16string>{u"kfBtn"}));
  EXPECT_TRUE(boxReturned) << "the box outlived the window's run";
}

// A caption longer than the box's text still fits the title bar: the box is as wide as the
// caption and what a title bar puts beside it (icon, close button, margins).
TEST_F(DesktopLook, ABoxIsAsWideAsItsCaptionNeeds) {
  const kit::MessageBoxRequest request{nullptr,
                                       u"403",
                                       u"发生错误，错误代码：403，请联系客服",
                                       kit::MessageIcon::Error,
                                       kit::MessageButtons::Ok,
                                       {}};
  kit::detail::MessageBoxDialog box(request, nullptr);
  box.show();
  kittest::Pump(20);
  const int caption = QFontMetrics(QApplication::font())
                          .horizontalAdvance(QStringLiteral("发生错误，错误代码：403，请联系客服"));
  EXPECT_GE(box.width(), caption + 100) << "caption needs " << caption;
  box.hide();
}

// The folder dialog speaks Chinese and opens at the folder it is given.
TEST_F(DesktopLook, TheFolderDialogIsChineseAndOpensAtTheGivenFolder) {
  const QString start = QDir::tempPath() + QStringLiteral("/tarnwick 文件夹 测试");
  QDir().mkpath(start);
  QString title;
  QString directory;
  QStringList buttons;
  const kittest::OneShot look(200, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    title = dialog->windowTitle();
    directory = dialog->directory().absolutePath();
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
      if (!button->text().isEmpty()) buttons.push_back(button->text());
    }
    dialog->reject();
  });
  const auto chosen = kit::detail::Backend::Get()->BrowseForFolder(
      nullptr, u"请选择您的配置存放文件夹:", start.toStdU16String());
  EXPECT_FALSE(chosen.has_value());
  EXPECT_EQ(title, QStringLiteral("请选择您的配置存放文件夹:"));
  EXPECT_EQ(directory, QDir(start).absolutePath());
  ASSERT_FALSE(buttons.isEmpty()) << "no folder dialog came up";
  for (const QString& text : buttons) {
    EXPECT_NE(text.toStdString(), QString(text).toLatin1().toStdString())
        << "English on a button: " << text.toStdString();
  }
  QDir(start).removeRecursively();
}

TEST_F(DesktopLook, OwnerlessMessageBoxCarriesTheApplicationIcon) {
  const QIcon previous = QGuiApplication::windowIcon();
  const QIcon icon = TestIcon();
  QGuiApplication::setWindowIcon(icon);
  kit::detail::MessageBoxDialog box(Request(kit::MessageButtons::Ok), nullptr);
  EXPECT_FALSE(box.windowIcon().isNull());
  EXPECT_EQ(box.windowIcon().cacheKey(), QGuiApplication::windowIcon().cacheKey());
  QGuiApplication::setWindowIcon(previous);
}

}  // namespace
