// The packages as a buyer gets them: the Debian package is unpacked into a staging root with
// dpkg-deb and the program installed there runs under an X server of the test's own (no window
// manager, no compositor) against the demo store, until its product page is on the screen; the
// portable folder's program, renamed, sends its channel code; the desktop entry validates and
// lintian finds no error in the package; the installed program, started by a user who cannot
// write its folder, buys and delivers into that user's download folder. The packages come from
// the package_build fixture (cpack on this build tree), see CMakeLists.txt.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "child_process.h"
#include "kit/kit.h"
#include "tests/support/client_scenario.h"
#include "tests/support/demo_store.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using packagetest::ChildProcess;
using packagetest::Quote;

const fs::path kPackageDir = PACKAGE_DIR;
const fs::path kWorkDir = PACKAGE_WORK_DIR;

fs::path FindPackage(const std::string& suffix) {
  if (!fs::exists(kPackageDir)) return {};
  for (const auto& entry : fs::directory_iterator(kPackageDir)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > suffix.size() && name.ends_with(suffix)) return entry.path();
  }
  return {};
}

// True when the request log holds a product request whose query carries channel=<code> exactly.
bool SawProductRequest(const testsupport::DemoStore& store, const std::string& code) {
  for (const testsupport::RecordedRequest& request : store.Requests()) {
    if (request.path != "/game") continue;
    std::istringstream pairs(request.query);
    for (std::string pair; std::getline(pairs, pair, '&');)
      if (pair == "channel=" + code) return true;
  }
  return false;
}

// Bands of rows that hold pure red pixels: the product page writes its name, price, gift and
// help lines in red, one band each; the loading page has none and its failure text is one band.
int RedTextBands(const QImage& screen) {
  int bands = 0;
  int emptyRows = 3;
  for (int y = 0; y < screen.height(); ++y) {
    int red = 0;
    for (int x = 0; x < screen.width(); ++x) {
      const QRgb p = screen.pixel(x, y);
      if (qRed(p) > 230 && qGreen(p) < 40 && qBlue(p) < 40) ++red;
    }
    if (red >= 3) {
      if (emptyRows >= 3) ++bands;
      emptyRows = 0;
    } else {
      ++emptyRows;
    }
  }
  return bands;
}

// The windows of a running program on the X server that are on the screen, by its process, with
// their frames in screen coordinates.
struct WindowFrame {
  std::string id;
  int x = 0, y = 0, width = 0, height = 0;
};
std::vector<WindowFrame> MappedWindowsOf(pid_t pid) {
  const auto found = packagetest::RunCommand("xdotool search --onlyvisible --pid " +
                                             std::to_string(pid) + " 2>/dev/null");
  std::vector<WindowFrame> frames;
  std::istringstream ids(found.output);
  for (std::string id; std::getline(ids, id);) {
    if (id.empty()) continue;
    const auto geometry = packagetest::RunCommand("xdotool getwindowgeometry --shell " + Quote(id));
    WindowFrame frame;
    frame.id = id;
    std::istringstream lines(geometry.output);
    for (std::string line; std::getline(lines, line);) {
      const auto equals = line.find('=');
      if (equals == std::string::npos) continue;
      const std::string key = line.substr(0, equals);
      const int value = std::atoi(line.c_str() + equals + 1);
      if (key == "X") frame.x = value;
      if (key == "Y") frame.y = value;
      if (key == "WIDTH") frame.width = value;
      if (key == "HEIGHT") frame.height = value;
    }
    if (frame.width > 0 && frame.height > 0) frames.push_back(frame);
  }
  return frames;
}

// The program's main window: its largest.
std::optional<WindowFrame> MainWindowOf(pid_t pid) {
  std::optional<WindowFrame> largest;
  for (const WindowFrame& frame : MappedWindowsOf(pid)) {
    if (!largest || frame.width * frame.height > largest->width * largest->height) largest = frame;
  }
  return largest;
}

// Answers every message box the program shows with its default button (Return, with the box
// given the keyboard: there is no window manager to give it).
void AnswerBoxesOf(pid_t pid, const WindowFrame& main) {
  for (const WindowFrame& frame : MappedWindowsOf(pid)) {
    if (frame.id == main.id) continue;
    packagetest::RunCommand("xdotool windowfocus --sync " + Quote(frame.id) + " key Return");
  }
}

// Where a control of the main window is on the screen: the program's own skin laid out in the
// window's frame as the kit lays it out (the content keeps the layout's size less the shadow
// margins, whatever border replaces the shadow), with `tabs` selected first.
std::optional<std::pair<int, int>> ScreenCentreOf(
    const WindowFrame& frame, std::u16string_view name,
    const std::vector<std::pair<std::u16string_view, int>>& tabs) {
  kit::PaintManager paint(nullptr);
  kit::DialogBuilder builder;
  std::unique_ptr<kit::Control> root = builder.Create(u"ReleaseDlg.xml", paint);
  if (root == nullptr) return std::nullopt;
  const auto& window = builder.GetWindowAttributes();
  const int margin = (frame.width - (window.size.cx - 2 * window.shadowSize)) / 2;
  paint.AttachRoot(std::move(root));
  for (const auto& [layout, index] : tabs) {
    if (auto* tab = paint.Find<kit::TabLayout>(layout)) tab->SelectItem(index);
  }
  paint.SetClientRect({margin, margin, frame.width - margin, frame.height - margin});
  const kit::Control* control = paint.FindControl(name);
  if (control == nullptr || control->GetPos().IsEmpty()) return std::nullopt;
  const kit::Rect pos = control->GetPos();
  return std::pair{frame.x + (pos.left + pos.right) / 2, frame.y + (pos.top + pos.bottom) / 2};
}

void ClickAt(const std::pair<int, int>& point) {
  const auto click =
      packagetest::RunCommand("xdotool mousemove --sync " + std::to_string(point.first) + " " +
                              std::to_string(point.second) + " click 1");
  EXPECT_EQ(click.exitCode, 0) << click.output;
}

// A folder under /tmp that every user may enter (the build tree may be inside a home that others
// cannot), removed with everything in it.
class SharedScratch {
 public:
  SharedScratch() {
    std::string pattern = (fs::temp_directory_path() / "tarnwick-package-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  }
  ~SharedScratch() {
    std::error_code ignored;
    // A folder made read-only for the test must be writable again to be removed.
    for (const auto& entry : fs::recursive_directory_iterator(path_, ignored)) {
      if (entry.is_directory(ignored))
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, ignored);
  }
  SharedScratch(const SharedScratch&) = delete;
  SharedScratch& operator=(const SharedScratch&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

class Packages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fs::create_directories(kWorkDir);
    xserver_ = std::make_unique<packagetest::XServer>((kWorkDir / "xvfb.log").string(), 30s);
    // The test's own connection to that display, for screenshots.
    qputenv("DISPLAY", QByteArray::fromStdString(xserver_->Display()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    static int argc = 1;
    static char name[] = "package_tests";
    static char* argv[] = {name, nullptr};
    // The kit's application: the test lays the program's own skin out to know where its buttons
    // are, and it is Qt's application for the screenshots too.
    app_ = std::make_unique<kit::Application>(argc, argv);
    app_->SetSkinZip(kit::Application::LoadEmbeddedSkin());
  }
  static void TearDownTestSuite() {
    app_.reset();
    xserver_.reset();
  }

  void SetUp() override {
    deb_ = FindPackage(".deb");
    tgz_ = FindPackage(".tar.gz");
    ASSERT_FALSE(deb_.empty()) << "no .deb in " << kPackageDir
                               << " (the package_build test makes it)";
    ASSERT_FALSE(tgz_.empty()) << "no .tar.gz in " << kPackageDir;
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    root_ = kWorkDir / test;
    fs::remove_all(root_);
    fs::create_directories(root_ / "home");
    // Private, as a runtime folder must be: each case's program holds its own one-copy claim
    // there, so cases running side by side do not take each other for a running copy.
    fs::permissions(root_ / "home", fs::perms::owner_all, fs::perm_options::replace);
  }

  // Runs `program` against a fresh demo store until the store has seen a product request with
  // `channel` and the product page is on the screen; keeps a screenshot in the test's folder.
  void ExpectProductPage(const fs::path& program, const std::string& channel) {
    auto store = testsupport::DemoStore::Start(testsupport::DemoStore::SampleScenario());
    const std::map<std::string, std::string> env = {
        {"DISPLAY", xserver_->Display()},         {"QT_QPA_PLATFORM", "xcb"},
        {"HOME", (root_ / "home").string()},      {"XDG_RUNTIME_DIR", (root_ / "home").string()},
        {"TARNWICK_STORE_URL", store->BaseUrl()}, {"TARNWICK_STORE_CA", store->CaFile()},
        {"ASAN_OPTIONS", "detect_leaks=0"},
    };
    const fs::path log = root_ / (program.filename().string() + ".log");
    ChildProcess client({program.string()}, env, log.string());

    const auto deadline = std::chrono::steady_clock::now() + 60s;
    bool requested = false;
    int bands = 0;
    QImage screen;
    while (std::chrono::steady_clock::now() < deadline && client.Running()) {
      requested = requested || SawProductRequest(*store, channel);
      if (requested) {
        screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        bands = RedTextBands(screen);
        if (bands >= 3) break;
      }
      std::this_thread::sleep_for(200ms);  // polling the screen and the store's log
    }
    if (!screen.isNull()) screen.save(QString::fromStdString((root_ / "screen.png").string()));
    EXPECT_TRUE(requested) << "no /game request with channel=" << channel << "; client log " << log;
    EXPECT_GE(bands, 3) << "the product page did not appear (screenshot " << root_ / "screen.png"
                        << ", client log " << log << ")";
    EXPECT_TRUE(client.Running()) << "the client ended early; log " << log;
    client.Stop();
  }

  static inline std::unique_ptr<packagetest::XServer> xserver_;
  static inline std::unique_ptr<kit::Application> app_;
  fs::path deb_, tgz_, root_;
};

TEST_F(Packages, DebianPackageInstallsAProgramThatShowsTheProductPage) {
  const fs::path stage = root_ / "stage";
  const auto unpack =
      packagetest::RunCommand("dpkg-deb -x " + Quote(deb_.string()) + " " + Quote(stage.string()));
  ASSERT_EQ(unpack.exitCode, 0) << unpack.output;
  for (const char* file :
       {"usr/bin/tarnwick", "usr/share/applications/tarnwick.desktop",
        "usr/share/icons/hicolor/48x48/apps/tarnwick.png",
        "usr/share/icons/hicolor/256x256/apps/tarnwick.png", "usr/share/doc/tarnwick/copyright",
        "usr/share/doc/tarnwick/changelog.gz", "usr/share/man/man1/tarnwick.1.gz",
        "usr/share/metainfo/example.tarnwick.Tarnwick.metainfo.xml"})
    EXPECT_TRUE(fs::exists(stage / file)) << file;
  ExpectProductPage(stage / "usr/bin/tarnwick", "main");
}

TEST_F(Packages, RenamedPortableProgramSendsItsChannelCode) {
  const auto unpack =
      packagetest::RunCommand("tar -xzf " + Quote(tgz_.string()) + " -C " + Quote(root_.string()));
  ASSERT_EQ(unpack.exitCode, 0) << unpack.output;
  // The archive holds one folder named like the archive.
  std::string folder = tgz_.filename().string();
  folder.resize(folder.size() - std::string(".tar.gz").size());
  const fs::path portable = root_ / folder;
  ASSERT_TRUE(fs::exists(portable / "Tarnwick")) << portable;
  EXPECT_TRUE(fs::exists(portable / "README.txt"));
  EXPECT_TRUE(fs::exists(portable / "tarnwick.png"));
  fs::rename(portable / "Tarnwick", portable / "Tarnwick_ch7");
  ExpectProductPage(portable / "Tarnwick_ch7", "ch7");
}

TEST_F(Packages, DesktopEntryValidates) {
  const fs::path stage = root_ / "stage";
  ASSERT_EQ(
      packagetest::RunCommand("dpkg-deb -x " + Quote(deb_.string()) + " " + Quote(stage.string()))
          .exitCode,
      0);
  const fs::path entry = stage / "usr/share/applications/tarnwick.desktop";
  const auto check = packagetest::RunCommand("desktop-file-validate " + Quote(entry.string()));
  EXPECT_EQ(check.exitCode, 0) << check.output;
  EXPECT_EQ(check.output.find("error"), std::string::npos) << check.output;
  const auto keys = packagetest::RunCommand(
      "grep -x -e 'Categories=Network;FileTransfer;' -e 'Icon=tarnwick' -e "
      "'Exec=tarnwick' " +
      Quote(entry.string()) + " | wc -l");
  EXPECT_EQ(std::atoi(keys.output.c_str()), 3) << keys.output;
}

TEST_F(Packages, ManualPageAndAppStreamDescriptionValidate) {
  const fs::path stage = root_ / "stage";
  ASSERT_EQ(
      packagetest::RunCommand("dpkg-deb -x " + Quote(deb_.string()) + " " + Quote(stage.string()))
          .exitCode,
      0);
  const fs::path metainfo = stage / "usr/share/metainfo/example.tarnwick.Tarnwick.metainfo.xml";
  const auto appstream =
      packagetest::RunCommand("appstreamcli validate --no-net " + Quote(metainfo.string()));
  EXPECT_EQ(appstream.exitCode, 0) << appstream.output;
  // groff's own warnings are what lintian's manual-page check reports.
  const fs::path page = stage / "usr/share/man/man1/tarnwick.1.gz";
  const auto man =
      packagetest::RunCommand("zcat " + Quote(page.string()) + " | groff -man -Tutf8 -ww -z 2>&1");
  EXPECT_EQ(man.exitCode, 0) << man.output;
  EXPECT_EQ(man.output, "") << man.output;
}

// The installed program's folder (/usr/bin) is not the user's to write: started by such a user
// with a fresh home, the program offers the user's download folder, creates it, and a purchase
// (the buttons pressed on the X server) delivers every file there.
TEST_F(Packages, InstalledProgramDeliversIntoTheUsersDownloadFolder) {
  const SharedScratch scratch;
  const fs::path stage = scratch.Path() / "stage";
  const fs::path home = scratch.Path() / "home";
  fs::create_directories(home);
  fs::permissions(home, fs::perms::owner_all);  // as a home and runtime folder must be
  const auto unpack =
      packagetest::RunCommand("dpkg-deb -x " + Quote(deb_.string()) + " " + Quote(stage.string()));
  ASSERT_EQ(unpack.exitCode, 0) << unpack.output;

  const nlohmann::json scenario = testsupport::TestScenario();
  auto store = testsupport::DemoStore::Start(scenario);
  const fs::path ca = scratch.Path() / "store-ca.pem";
  fs::copy_file(store->CaFile(), ca);
  fs::permissions(ca, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                          fs::perms::others_read);

  // As root the program runs as nobody (the stage is root's); as anyone else the program's
  // folder is made read-only, which is what /usr/bin is to them.
  std::vector<std::string> command;
  if (::geteuid() == 0) {
    ASSERT_EQ(packagetest::RunCommand("chown -R 65534:65534 " + Quote(home.string())).exitCode, 0);
    command = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
               "--pdeathsig=SIGKILL"};
  } else {
    fs::permissions(stage / "usr/bin",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  command.push_back((stage / "usr/bin/tarnwick").string());
  const std::map<std::string, std::string> env = {
      {"DISPLAY", xserver_->Display()},
      {"QT_QPA_PLATFORM", "xcb"},
      {"HOME", home.string()},
      {"XDG_RUNTIME_DIR", home.string()},
      {"XDG_CONFIG_HOME", (home / ".config").string()},
      {"TARNWICK_STORE_URL", store->BaseUrl()},
      {"TARNWICK_STORE_CA", ca.string()},
      {"ASAN_OPTIONS", "detect_leaks=0"},
  };
  const fs::path log = root_ / "tarnwick.log";
  ChildProcess client(command, env, log.string());

  // The window, then its product page (the buy button answers only once the product is there).
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  std::optional<WindowFrame> frame;
  while (std::chrono::steady_clock::now() < deadline && client.Running()) {
    frame = MainWindowOf(client.Pid());
    if (frame && RedTextBands(QGuiApplication::primaryScreen()->grabWindow(0).toImage()) >= 3)
      break;
    std::this_thread::sleep_for(200ms);  // polling the screen
  }
  ASSERT_TRUE(frame.has_value()) << "no window of the program; log " << log;
  const fs::path downloads = home / "Downloads";
  EXPECT_TRUE(fs::is_directory(downloads)) << "the user's download folder was not created";

  const auto buy = ScreenCentreOf(*frame, u"ToAlipay", {{u"MainTablayout", 0}});
  ASSERT_TRUE(buy.has_value());
  ClickAt(*buy);
  // The order is paid once the program asks for its status; the status answer after that turns
  // the window to the download page.
  const auto statusRequests = [&] {
    std::vector<std::string> orders;
    for (const auto& request : store->Requests()) {
      if (request.path.rfind("/game/status/", 0) == 0)
        orders.push_back(request.path.substr(std::string("/game/status/").size()));
    }
    return orders;
  };
  std::size_t polledBeforePaid = 0;
  while (polledBeforePaid == 0 && std::chrono::steady_clock::now() < deadline && client.Running()) {
    std::this_thread::sleep_for(200ms);  // polling the store's log
    const auto orders = statusRequests();
    if (!orders.empty()) {
      store->MarkPaid(orders.back());
      polledBeforePaid = orders.size();
    }
  }
  ASSERT_GT(polledBeforePaid, 0u) << "the program never asked for the order's status; log " << log;
  while (statusRequests().size() <= polledBeforePaid &&
         std::chrono::steady_clock::now() < deadline && client.Running()) {
    std::this_thread::sleep_for(200ms);  // polling the store's log
  }

  // The download page's button starts the downloads. Should a press land before the page is
  // drawn, nothing starts, and it is pressed again after a quiet while (never while a file is on
  // its way, which a press would pause).
  const auto start =
      ScreenCentreOf(*frame, u"ToDownload", {{u"MainTablayout", 2}, {u"DownTablayout", 1}});
  ASSERT_TRUE(start.has_value());
  std::map<std::string, std::string> expected;  // name: bytes
  for (const auto& file : scenario["files"]) {
    const std::string name = file["file"];
    expected[name] = file.contains("content") ? file["content"].get<std::string>()
                                              : testsupport::GeneratedFileBytes(
                                                    name, 0, file["size"].get<std::size_t>());
  }
  bool delivered = false;
  auto pressedAt = std::chrono::steady_clock::now() - 1h;
  while (!delivered && std::chrono::steady_clock::now() < deadline && client.Running()) {
    delivered = true;
    bool anyFile = false;
    for (const auto& [name, bytes] : expected) {
      std::error_code missing;
      const auto onDisk = fs::file_size(downloads / name, missing);
      delivered = delivered && !missing && onDisk == bytes.size();
      anyFile = anyFile || !missing || fs::exists(downloads / (name + ".tmp"));
    }
    if (!delivered && !anyFile && std::chrono::steady_clock::now() - pressedAt > 5s) {
      // The box that says the order is paid comes first.
      AnswerBoxesOf(client.Pid(), *frame);
      ClickAt(*start);
      pressedAt = std::chrono::steady_clock::now();
    }
    std::this_thread::sleep_for(200ms);  // polling the folder
  }
  QGuiApplication::primaryScreen()->grabWindow(0).toImage().save(
      QString::fromStdString((root_ / "screen.png").string()));
  EXPECT_TRUE(delivered) << "the files did not arrive in " << downloads << " (screenshot "
                         << root_ / "screen.png"
                         << ", client log " << log << ")";
  for (const auto& [name, bytes] : expected) {
    std::ifstream in(downloads / name, std::ios::binary);
    const std::string onDisk{std::istreambuf_iterator<char>(in), {}};
    EXPECT_TRUE(onDisk == bytes) << name << " arrived with other bytes";
  }
  for (const auto& entry : fs::directory_iterator(stage / "usr/bin"))
    EXPECT_FALSE(entry.path().extension() == ".tmp") << "a download landed beside the program";
  client.Stop();
}

TEST_F(Packages, LintianReportsNoError) {
  const auto lint = packagetest::RunCommand("lintian --allow-root --no-tag-display-limit " +
                                            Quote(deb_.string()));
  std::istringstream lines(lint.output);
  std::string errors;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("E:", 0) == 0) errors += line + "\n";
    if (line.rfind("W:", 0) == 0) std::cout << "lintian warning: " << line << "\n";
  }
  EXPECT_TRUE(errors.empty()) << errors;
}

}  // namespace
