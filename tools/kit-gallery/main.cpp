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
//
//   kit-gallery --compare-across <Linux folder> <Windows folder>
//
// compares the galleries of two engines (Qt; Direct2D and DirectWrite), whose glyphs and
// smoothing differ pixel by pixel: by the averages of 8 x 8 squares, at most 6 of which may
// differ by more than 48 on some channel.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "compare.h"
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

// The sample texts are UTF-8 literals.
std::u16string U16(const char* utf8) {
  std::u16string out;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p) {
    char32_t c = *p++;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (more) c &= (0x3Fu >> more);
    for (; more > 0 && (*p & 0xC0) == 0x80; --more) c = (c << 6) | (*p++ & 0x3Fu);
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::string Utf8(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size())
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool Save(kit::WindowImplBase& window, const std::filesystem::path& out, const char* name) {
  kit::Application::ProcessEvents();
  const std::string path = (out / name).string();
  if (!window.RenderToPng(path)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("%s\n", path.c_str());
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
    // Through a row model, as the download page fills it.
    static const char* files[][3] = {{"game.part1.zip", "游戏本体 1/2", "42"},
                                     {"game.part2.zip", "游戏本体 2/2", "7"},
                                     {"trainer.zip", "修改器", "100"}};
    kit::List::RowModel model;
    model.count = 3;
    model.makeRow = [&pm] {
      kit::DialogBuilder builder;
      return builder.Create(u"FileItem.xml", pm);
    };
    model.bindRow = [&pm](kit::Control& row, int index) {
      const auto& f = files[index];
      if (auto* c = pm.FindSubControlByName(&row, u"Filename")) c->SetText(U16(f[0]));
      if (auto* c = pm.FindSubControlByName(&row, u"Desc")) c->SetText(U16(f[1]));
      if (auto* c = pm.FindSubControlByName(&row, u"Info")) c->SetText(U16("1.2MB/s 00:03:12"));
      if (auto* p = dynamic_cast<kit::Progress*>(pm.FindSubControlByName(&row, u"Progress")))
        p->SetValue(std::atoi(f[2]));
    };
    list->SetRowModel(std::move(model));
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

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--compare")
    return ComparePictures(argv[2], argv[3], false);
  if (argc == 4 && std::string(argv[1]) == "--compare-across")
    return ComparePictures(argv[2], argv[3], true);
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: kit-gallery <output folder> [skin.zip]\n"
                 "       kit-gallery --compare <folder A> <folder B>\n"
                 "       kit-gallery --compare-across <Linux folder> <Windows folder>\n");
    return 2;
  }
#ifndef _WIN32
  // On a screen of a desktop's size: on Qt's own offscreen screen (800 x 600) the main window
  // would open at a smaller scale to fit it, and the pictures are of the windows as drawn.
  std::filesystem::path screen;
  if (!std::getenv("QT_QPA_PLATFORM")) {
    screen = std::filesystem::temp_directory_path() /
             ("kit-gallery-screen-" + std::to_string(getpid()) + ".json");
    std::ofstream(screen)
        << R"({"screens": [{"name": "Screen", "x": 0, "y": 0, "width": 1920,)"
           R"( "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screen.string()).c_str(), 1);
  }
#endif
  kit::Application app(argc, argv);
#ifndef _WIN32
  if (!screen.empty()) std::filesystem::remove(screen);  // read when the platform started
#endif
  // Failures are printed, not shown in boxes, and never end the gallery early.
  auto boxes = std::make_shared<kit::RecordingPresenter>();
  kit::SetMessageBoxPresenter(boxes);
  app.SetFatalExitHandler([](int) {});

  std::string zip;
  if (argc >= 3) {
    std::ifstream file(argv[2], std::ios::binary);
    zip.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  } else {
    zip = kit::Application::LoadEmbeddedSkin();
  }
  if (!app.SetSkinZip(zip)) {
    std::fprintf(stderr, "no readable skin archive\n");
    return 1;
  }
  const std::filesystem::path out(argv[1]);
  std::error_code error;
  std::filesystem::create_directories(out, error);
  if (!std::filesystem::is_directory(out)) {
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
    std::fprintf(stderr, "box: %s\n", Utf8(box.text).c_str());
  }
  return ok ? 0 : 1;
}
