// The packages as a buyer gets them: the Debian package is unpacked into a staging root with
// dpkg-deb and the program installed there runs under an X server of the test's own (no window
// manager, no compositor) against the demo store, until its product page is on the screen; the
// portable folder's program, renamed, sends its channel code; the desktop entry validates and
// lintian finds no error in the package. The packages come from the package_build fixture
// (cpack on this build tree), see CMakeLists.txt.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

#include "child_process.h"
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
    app_ = std::make_unique<QGuiApplication>(argc, argv);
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
  static inline std::unique_ptr<QGuiApplication> app_;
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
