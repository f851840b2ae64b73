#include "qt_backend.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include "compositing.h"
#include "message_box_dialog.h"
#include "qt_accessible.h"
#include "qt_canvas.h"
#include "qt_convert.h"
#include "qt_window.h"

namespace kit::detail {
namespace {

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Lives on the UI thread and receives the wake-ups.
class WakeReceiver : public QObject {
 public:
  explicit WakeReceiver(std::function<void()> onWake) : onWake_(std::move(onWake)) {}
  bool event(QEvent* event) override {
    if (event->type() != kWakeEvent) return QObject::event(event);
    onWake_();
    return true;
  }

 private:
  std::function<void()> onWake_;
};

class QtWaker : public Waker {
 public:
  explicit QtWaker(std::function<void()> onWake) : receiver_(new WakeReceiver(std::move(onWake))) {
    receiver_->moveToThread(QCoreApplication::instance()->thread());
  }
  // The last owner may be a pusher on another thread, or the drain that runs inside the
  // receiver's own event: the receiver is deleted later, on the UI thread's loop.
  ~QtWaker() override {
    if (QCoreApplication::instance())
      receiver_->deleteLater();
    else
      delete receiver_;  // no loop is left to run it
  }
  void Wake() override { QCoreApplication::postEvent(receiver_, new QEvent(kWakeEvent)); }

 private:
  WakeReceiver* receiver_;
};

class QtModalLoop : public ModalLoop {
 public:
  void Run() override {
    if (!quit_) loop_.exec();
  }
  void Quit() override {
    quit_ = true;
    loop_.quit();
  }

 private:
  QEventLoop loop_;
  bool quit_ = false;
};

class QtTicker : public Ticker {
 public:
  explicit QtTicker(std::function<void()> onTick) {
    QObject::connect(&timer_, &QTimer::timeout, std::move(onTick));
  }
  void Start(int periodMs) override { timer_.start(std::max(1, periodMs)); }
  void Stop() override { timer_.stop(); }
  bool IsActive() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
};

QWidget* WidgetOf(NativeWindow* window) {
  return window ? static_cast<QtNativeWindow*>(window)->Widget() : nullptr;
}

}  // namespace

int QtWakeEventType() { return kWakeEvent; }

QtBackend::QtBackend(int& argc, char** argv) : app_(argc, argv) {
  QApplication::setQuitOnLastWindowClosed(false);
  // The kit's controls are published to assistive technology as children of their window.
  InstallAccessibleFactory();
  // The layouts name the usual Windows faces; map them to the installed CJK face.
  const QStringList cjk{QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                        QStringLiteral("DejaVu Sans")};
  for (const QString& face : {QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
                              QStringLiteral("宋体"), QStringLiteral("SimSun")}) {
    QFont::insertSubstitutions(face, cjk);
  }
  // Qt's own texts (the folder dialog, its messages) in the program's language, whatever the
  // desktop's; without the translations installed they stay Qt's English.
  if (qtTexts_.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                    QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(&qtTexts_);
  }
}

QtBackend::~QtBackend() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

std::unique_ptr<NativeWindow> QtBackend::CreateNativeWindow(NativeWindowEvents& events,
                                                            const NativeWindowOptions& options) {
  return std::make_unique<QtNativeWindow>(events, options);
}

bool QtBackend::WindowSystemComposites() { return detail::WindowSystemComposites(); }

std::shared_ptr<Image> QtBackend::DecodeImage(std::string_view bytes,
                                              std::optional<std::uint32_t> background) {
  QImage decoded;
  if (bytes.empty() || !decoded.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                                             static_cast<int>(bytes.size())))
    return nullptr;
  // Kept in the raster engine's own formats: a picture in any other (a PNG without alpha comes
  // as 24-bit RGB) was converted again each time it was drawn, ten times a second per row.
  decoded = std::move(decoded).convertToFormat(
      decoded.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  if (!background) return std::make_shared<QtImage>(std::move(decoded));
  QImage flat(decoded.size(), QImage::Format_ARGB32);
  flat.fill(ToQColor(*background));
  {
    QPainter painter(&flat);
    painter.drawImage(0, 0, decoded);
  }
  return std::make_shared<QtImage>(std::move(flat));
}

std::unique_ptr<ModalLoop> QtBackend::CreateModalLoop() { return std::make_unique<QtModalLoop>(); }

std::shared_ptr<Waker> QtBackend::CreateWaker(std::function<void()> onWake) {
  return std::make_shared<QtWaker>(std::move(onWake));
}

std::unique_ptr<Ticker> QtBackend::CreateTicker(std::function<void()> onTick) {
  return std::make_unique<QtTicker>(std::move(onTick));
}

void QtBackend::ProcessEvents() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool QtBackend::IsUiThread() const { return QThread::currentThread() == app_.thread(); }

MessageResult QtBackend::ShowMessageBox(const MessageBoxRequest& request, NativeWindow* owner) {
  MessageBoxDialog box(request, WidgetOf(owner));
  return box.Run();
}

bool QtBackend::OpenWithShell(ShellTarget kind, const std::u16string& target) {
  const QString text = ToQt(target);
  const QUrl url =
      kind == ShellTarget::Folder ? QUrl::fromLocalFile(text) : QUrl(text, QUrl::TolerantMode);
  if (!url.isValid() || url.isEmpty()) return false;
  return QDesktopServices::openUrl(url);
}

std::optional<std::u16string> QtBackend::BrowseForFolder(NativeWindow* owner,
                                                         const std::u16string& title,
                                                         const std::u16string& start) {
  const QString dir = QFileDialog::getExistingDirectory(WidgetOf(owner), ToQt(title), ToQt(start),
                                                        QFileDialog::ShowDirsOnly);
  if (dir.isEmpty()) return std::nullopt;
  return FromQt(QDir::toNativeSeparators(dir));
}

Rect QtBackend::WorkAreaAt(Point screen) {
  const QPoint at(screen.x, screen.y);
  QScreen* found = QGuiApplication::screenAt(at);
  if (!found) {
    // Between or beyond the screens: the one whose area lies nearest.
    long long best = -1;
    for (QScreen* candidate : QGuiApplication::screens()) {
      const QRect area = candidate->geometry();
      const long long dx = std::max({area.left() - at.x(), 0, at.x() - area.right()});
      const long long dy = std::max({area.top() - at.y(), 0, at.y() - area.bottom()});
      const long long distance = dx * dx + dy * dy;
      if (best < 0 || distance < best) {
        best = distance;
        found = candidate;
      }
    }
  }
  if (!found) found = QGuiApplication::primaryScreen();
  return found ? FromQRect(found->availableGeometry()) : Rect{};
}

Rect QtBackend::PrimaryWorkArea() {
  QScreen* primary = QGuiApplication::primaryScreen();
  return primary ? FromQRect(primary->availableGeometry()) : Rect{};
}

std::optional<std::string> QtBackend::ReadResource(std::u16string_view type, int id) {
  QFile file(QStringLiteral(":/%1/%2").arg(ToQt(type)).arg(id));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void QtBackend::SetClipboardText(const std::u16string& text) {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(ToQt(text));
}

int QtBackend::MeasureWidth(std::u16string_view text, const TextFormat& format) {
  return QtMeasureWidth(text, format);
}

TextExtent QtBackend::Measure(std::u16string_view text, int width, const TextFormat& format) {
  return QtMeasure(text, width, format);
}

int QtBackend::LineHeight(const FontInfo& font) { return QtLineHeight(font); }

std::vector<int> QtBackend::CaretStops(std::u16string_view text, const FontInfo& font) {
  return QtCaretStops(text, font);
}

namespace {

// While the application object is made. Qt ends a program whose window system it cannot reach
// with a fatal message (an abort, after the platform plugin's complaints and a page of advice);
// the client says it in one line and ends with 1 instead. The messages of a start that succeeds
// are handed on once it has.
struct StartupMessages {
  QtMessageHandler previous = nullptr;
  std::string program;  // the name the line starts with
  std::vector<std::pair<QtMsgType, QString>> held;
};
StartupMessages* g_startupMessages = nullptr;  // main thread, during the start only

void HoldStartupMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtFatalMsg) {
    const std::string program = g_startupMessages != nullptr ? g_startupMessages->program : "";
    std::fprintf(stderr,
                 "%s: 无法打开窗口：没有可用的图形显示（请检查 DISPLAY 或 WAYLAND_DISPLAY）\n",
                 program.c_str());
    std::fflush(stderr);
    std::_Exit(1);
  }
  if (g_startupMessages != nullptr) g_startupMessages->held.emplace_back(type, message);
}

}  // namespace

std::unique_ptr<Backend> CreatePlatformBackend(int& argc, char** argv) {
  StartupMessages messages;
  messages.program = argc > 0 && argv[0] != nullptr ? argv[0] : "tarnwick";
  messages.program = messages.program.substr(messages.program.find_last_of('/') + 1);
  g_startupMessages = &messages;
  messages.previous = qInstallMessageHandler(HoldStartupMessage);
  auto backend = std::make_unique<QtBackend>(argc, argv);
  qInstallMessageHandler(messages.previous);
  g_startupMessages = nullptr;
  for (const auto& [type, text] : messages.held) {
    if (messages.previous != nullptr) {
      messages.previous(type, QMessageLogContext(), text);
    } else {
      std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
  }
  return backend;
}

}  // namespace kit::detail
