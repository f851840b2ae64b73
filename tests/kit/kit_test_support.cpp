#include "kit_test_support.h"

#include <zip.h>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include "qt_window.h"
#include "window_host.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kittest {

std::string MakeZip(const std::map<std::string, std::string>& files) {
  QTemporaryDir dir;
  const std::string path = (dir.path() + "/skin.zip").toStdString();
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("zip_open failed");
  for (const auto& [name, content] : files) {
    // libzip reads the buffer at zip_close, so the map must outlive the archive (it does).
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      zip_source_free(source);
      zip_discard(archive);
      throw std::runtime_error("zip_file_add failed");
    }
  }
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    throw std::runtime_error("zip_close failed");
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string PngBytes(int width, int height, std::uint32_t argb) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(QColor::fromRgba(argb));
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

std::map<std::string, std::string> FixtureFiles() {
  std::map<std::string, std::string> files;
  QDir dir(QStringLiteral(KIT_FIXTURE_DIR));
  for (const QString& name : dir.entryList(QDir::Files)) {
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) continue;
    QByteArray bytes = file.readAll();
    files[name.toStdString()] =
        std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  }
  files["Common/bk.png"] = PngBytes(30, 30, 0x40000000);
  files["Common/sysbtn.png"] = PngBytes(120, 30, 0xFF336699);
  files["Common/MenuShadow.png"] = PngBytes(30, 30, 0x40000000);
  files["Images/AboutUs.png"] = PngBytes(20, 20, 0xFF00AA00);
  return files;
}

void UseSkin(const std::map<std::string, std::string>& files) {
  if (!kit::Application::Instance()->SetSkinZip(MakeZip(files)))
    throw std::runtime_error("skin not readable");
}

void UseFixtureSkin() { UseSkin(FixtureFiles()); }

std::string BuiltSkinArchive() {
#ifdef TARNWICK_SKIN_ZIP
  std::ifstream in(TARNWICK_SKIN_ZIP, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
#else
  return {};
#endif
}

bool PumpUntil(const std::function<bool()>& done, int maxMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > maxMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

void Pump(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
}

QWidget* HostWidget(kit::WindowImplBase& window) {
  if (!window.Host()) return nullptr;
  return static_cast<kit::detail::QtNativeWindow&>(window.Host()->Native()).Widget();
}

QImage Grab(kit::WindowImplBase& window) {
  QWidget* widget = HostWidget(window);
  return widget ? widget->grab().toImage() : QImage();
}

QImage Grab(kit::WindowImplBase& window, const kit::Rect& area) {
  QWidget* widget = HostWidget(window);
  if (!widget) return QImage();
  return widget->grab(QRect(area.left, area.top, area.Width(), area.Height())).toImage();
}

}  // namespace kittest
