// kit-gallery: builds each window of the skin with the real kit on the offscreen platform and
// writes one PNG per window, and one per page of the main window, into the given folder.
//
//   kit-gallery <output folder> [skin.zip]
//
// Without a ZIP argument the skin embedded in the program is used. Exit code 0 when every window
// was built and written, 1 otherwise (the failures are printed).
//
//   kit-gallery --compare <folder A> <folder B>
//
// compares the pictures of two galleries (of two builds, or of two systems): per picture the
// share of pixels that differ at all and the number that differ by more than a quarter of the
// range on some channel. Exit code 0 when every picture of A is in B with the same size, at most
// 0.5 % of its pixels differ and at most 16 differ strongly (antialiased edges may move a little;
// a control drawn elsewhere or not at all does not pass).
#include <QDir>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "kit/kit.h"

namespace {

class GalleryWindow : public kit::WindowImplBase {
 public:
  explicit GalleryWindow(std::u16string skin) : skin_(std::move(skin)) {}
  std::u16string GetWindowClassName() const override { return u"Gallery"; }
  std::u16string GetSkinFile() override { return skin_; }

 private:
  std::u16string skin_;
};

std::u16string U16(const char* utf8) {
  QString s = QString::fromUtf8(utf8);
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()),
                        static_cast<std::size_t>(s.size()));
}

bool Save(kit::WindowImplBase& window, const QDir& out, const QString& name) {
  kit::Application::ProcessEvents();
  const QString path = out.filePath(name);
  if (!window.RenderToPng(path.toStdString())) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

void SetText(kit::PaintManager& pm, const char16_t* name, const char* utf8) {
  if (kit::Control* c = pm.FindControl(name)) c->SetText(U16(utf8));
}

void FillCombo(kit::PaintManager& pm, const char16_t* name,
               std::initializer_list<const char*> entries) {
  auto* combo = pm.Find<kit::Combo>(name);
  if (!combo) return;
  std::uintptr_t tag = 1;
  for (const char* text : entries) {
    auto e = std::make_unique<kit::ListLabelElement>();
    e->SetText(U16(text));
    e->SetAttribute(u"height", u"30");
    e->SetTag(tag++);
    combo->Add(std::move(e));
  }
  combo->SelectItem(0);
}

// Sample content so that each page shows what a user would see.
void FillMainWindow(kit::PaintManager& pm) {
  SetText(pm, u"Name", "星际远征：豪华合集");
  FillCombo(pm, u"Version", {"标准版", "豪华版"});
  FillCombo(pm, u"Plugins", {"不需要插件", "全能修改器"});
  SetText(pm, u"Price", "68.00元");
  SetText(pm, u"Gift", "赠送原声音乐集");
  SetText(pm, u"Help", "付款后即可下载，支持断点续传。");
  if (kit::Control* h = pm.FindControl(u"ToHistory")) h->SetVisible(true);
  SetText(pm, u"PaywayName", "微信支付");
  SetText(pm, u"PayStatus", "<c #ff0000>应付金额：68.00元</c>");
  SetText(pm, u"WaresDetail",
          "<f 11><c #07070d>订单详情：</c><c #ff0000>星际远征和修改器赠送原声音乐集</c></f>");
  SetText(pm, u"Promopt", "请使用手机扫描二维码完成支付");
  SetText(pm, u"SaveDir", "/home/user/Downloads");
  SetText(pm, u"DiskSpace", "剩余 120.5 GB");
  if (auto* tabs = pm.Find<kit::TabLayout>(u"DownTablayout")) tabs->SelectItem(1);
  if (auto* list = pm.Find<kit::List>(u"Orders")) {
    const char* files[][3] = {{"game.part1.zip", "游戏本体 1/2", "42"},
                              {"game.part2.zip", "游戏本体 2/2", "7"},
                              {"trainer.zip", "修改器", "100"}};
    for (const auto& f : files) {
      kit::DialogBuilder builder;
      std::unique_ptr<kit::Control> row = builder.Create(u"FileItem.xml", pm);
      if (!row) break;
      if (auto* c = pm.FindSubControlByName(row.get(), u"Filename")) c->SetText(U16(f[0]));
      if (auto* c = pm.FindSubControlByName(row.get(), u"Desc")) c->SetText(U16(f[1]));
      if (auto* c = pm.FindSubControlByName(row.get(), u"Info"))
        c->SetText(U16("1.2MB/s 00:03:12"));
      if (auto* p = dynamic_cast<kit::Progress*>(pm.FindSubControlByName(row.get(), u"Progress")))
        p->SetValue(std::atoi(f[2]));
      list->Add(std::move(row));
    }
  }
  if (auto* spinner = pm.Find<kit::LoadingSpinner>(u"Loading")) spinner->Start();
}

void FillOrders(kit::PaintManager& pm) {
  auto* list = pm.Find<kit::List>(u"Orders");
  if (!list) return;
  const char* rows[][4] = {{"2024-05-01 10:12", "标准版", "68.00", "<c #1473e6>已支付</c>"},
                           {"2024-05-03 21:40", "豪华版", "98.00", "<c #ff0000>未支付</c>"}};
  for (const auto& r : rows) {
    kit::DialogBuilder builder;
    std::unique_ptr<kit::Control> row = builder.Create(u"OrderItem.xml", pm);
    if (!row) return;
    const char16_t* names[] = {u"Time", u"Version", u"Price", u"Status"};
    for (int i = 0; i < 4; ++i)
      if (auto* c = pm.FindSubControlByName(row.get(), names[i])) c->SetText(U16(r[i]));
    if (auto* c = pm.FindSubControlByName(row.get(), u"Handle"))
      c->SetText(U16(r[3][4] == '1' ? "去下载" : "去支付"));
    list->Add(std::move(row));
  }
  if (auto* close = pm.FindControl(u"closebtn")) close->SetEnabled(true);
}

int Compare(const QString& before, const QString& after) {
  constexpr double kMaxShare = 0.005;
  constexpr int kMaxStrong = 16;
  constexpr int kStrong = 64;
  const QStringList names = QDir(before).entryList({QStringLiteral("*.png")}, QDir::Files);
  if (names.isEmpty()) {
    std::fprintf(stderr, "no pictures in %s\n", qPrintable(before));
    return 1;
  }
  bool ok = true;
  for (const QString& name : names) {
    const QImage a = QImage(QDir(before).filePath(name)).convertToFormat(QImage::Format_ARGB32);
    const QImage b = QImage(QDir(after).filePath(name)).convertToFormat(QImage::Format_ARGB32);
    if (b.isNull() || a.size() != b.size()) {
      std::printf("%s: missing or of another size\n", qPrintable(name));
      ok = false;
      continue;
    }
    long differing = 0;
    long strong = 0;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
      for (int x = 0; x < a.width(); ++x) {
        const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
        const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        if (d == 0) continue;
        ++differing;
        if (d > kStrong) ++strong;
        largest = std::max(largest, d);
      }
    }
    const double share =
        static_cast<double>(differing) / (static_cast<double>(a.width()) * a.height());
    const bool passes = share <= kMaxShare && strong <= kMaxStrong;
    std::printf("%s: %ld pixels differ (%.3f %%), %ld by more than %d, largest %d: %s\n",
                qPrintable(name), differing, share * 100, strong, kStrong, largest,
                passes ? "same" : "DIFFERENT");
    ok &= passes;
  }
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--compare")
    return Compare(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: kit-gallery <output folder> [skin.zip]\n"
                 "       kit-gallery --compare <folder A> <folder B>\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  kit::Application app(argc, argv);
  // Failures are printed, not shown in boxes, and never end the gallery early.
  auto boxes = std::make_shared<kit::RecordingPresenter>();
  kit::SetMessageBoxPresenter(boxes);
  app.SetFatalExitHandler([](int) {});

  std::string zip;
  if (argc >= 3) {
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (file.open(QIODevice::ReadOnly)) zip = file.readAll().toStdString();
  } else {
    zip = kit::Application::LoadEmbeddedSkin();
  }
  if (!app.SetSkinZip(zip)) {
    std::fprintf(stderr, "no readable skin archive\n");
    return 1;
  }
  QDir out(QString::fromLocal8Bit(argv[1]));
  if (!out.exists() && !QDir().mkpath(out.path())) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }

  bool ok = true;
  {
    GalleryWindow main(u"ReleaseDlg.xml");
    if (main.Create(nullptr, u"Downloader")) {
      kit::PaintManager& pm = main.GetPaintManager();
      main.ShowWindow(true);
      ok &= Save(main, out, "ReleaseDlg-page3-loading.png");
      FillMainWindow(pm);
      if (auto* close = pm.FindControl(u"closebtn")) close->SetEnabled(true);
      const char* pages[] = {"ReleaseDlg-page0-product.png", "ReleaseDlg-page1-payment.png",
                             "ReleaseDlg-page2-download.png"};
      auto* tabs = pm.Find<kit::TabLayout>(u"MainTablayout");
      for (int i = 0; i < 3 && tabs; ++i) {
        tabs->SelectItem(i);
        ok &= Save(main, out, pages[i]);
      }
      if (auto* failed = pm.FindControl(u"Failed")) failed->SetVisible(true);
      if (tabs) tabs->SelectItem(3);
      ok &= Save(main, out, "ReleaseDlg-page3-failed.png");

      GalleryWindow history(u"OrdersDlg.xml");
      if (history.Create(&main, u"create")) {
        FillOrders(history.GetPaintManager());
        history.ShowWindow(true);
        ok &= Save(history, out, "OrdersDlg.png");
        history.DestroyWindow();
      } else {
        ok = false;
      }
      kit::MenuWnd menu;
      if (menu.Init(u"Menu.xml", kit::Point{0, 0}, main)) {
        ok &= Save(menu, out, "Menu.png");
        menu.DestroyWindow();
      } else {
        std::fprintf(stderr, "Menu.xml could not be built\n");
        ok = false;
      }
      main.DestroyWindow();
    } else {
      ok = false;
    }
  }
  for (const kit::MessageBoxRequest& box : boxes->Boxes()) {
    std::fprintf(stderr, "box: %s\n", QString::fromStdU16String(box.text).toUtf8().constData());
  }
  return ok ? 0 : 1;
}
