// The packed skin as the program embeds it: the resources exist under their fixed names, every
// picture a layout names is in the archive and decodes, and the pictures the client picks by
// name at run time (carousel, payment ways, menu icons) are there.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QXmlStreamReader>

#include <zip.h>

#include <memory>

namespace {

// zip_discard closes the archive without trying to write changes back, which suits one opened
// read-only from memory.
struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

// The archive's entries by name, read from memory the way the kit reads it.
class SkinArchive {
 public:
  // Failure is not reported here: archive_ just stays null, so callers check IsOpen before they
  // use Names or Read.
  explicit SkinArchive(QByteArray bytes) : bytes_(std::move(bytes)) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(
        bytes_.constData(), static_cast<zip_uint64_t>(bytes_.size()), 0, &error);
    if (source != nullptr) {
      archive_.reset(zip_open_from_source(source, ZIP_RDONLY, &error));
      // A successful open hands the source over to the archive. After a failed one it still
      // belongs to us and has to be freed here.
      if (!archive_) {
        zip_source_free(source);
      }
    }
    zip_error_fini(&error);
  }

  bool IsOpen() const { return archive_ != nullptr; }

  QSet<QString> Names() const {
    QSet<QString> names;
    const zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
      names.insert(
          QString::fromUtf8(zip_get_name(archive_.get(), static_cast<zip_uint64_t>(i), 0)));
    }
    return names;
  }

  // An empty result stands for a missing entry, a failed open or a short read, and also for an
  // entry that really is empty.
  QByteArray Read(const QString& name) const {
    zip_stat_t stat;
    const QByteArray utf8 = name.toUtf8();
    if (zip_stat(archive_.get(), utf8.constData(), 0, &stat) != 0) {
      return {};
    }
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(
        zip_fopen(archive_.get(), utf8.constData(), 0), zip_fclose);
    if (!file) {
      return {};
    }
    QByteArray data(static_cast<qsizetype>(stat.size), '\0');
    // zip_fread returns the number of bytes read, or -1 on error. Anything but the full size is
    // dropped, so a cut-off picture is never passed on.
    if (zip_fread(file.get(), data.data(), stat.size) != static_cast<zip_int64_t>(stat.size)) {
      return {};
    }
    return data;
  }

 private:
  // libzip reads straight from this buffer without copying it, so it has to outlive the archive.
  // Members are destroyed in reverse order, so it must stay declared before archive_.
  QByteArray bytes_;
  std::unique_ptr<zip_t, ZipCloser> archive_;
};

// Returns an empty array when the resource is missing, which the tests turn into a failure.
QByteArray EmbeddedArchive() {
  QFile resource(QStringLiteral(":/ZIPRES/131"));
  if (!resource.open(QIODevice::ReadOnly)) {
    return {};
  }
  return resource.readAll();
}

// A layout that is not listed here is not checked for parse errors or missing pictures.
const QStringList kLayouts = {"ReleaseDlg.xml", "config.xml",   "OrdersDlg.xml",
                              "OrderItem.xml",  "FileItem.xml", "Menu.xml"};

// Picture paths named in one layout: image strings ("file='...'") and bare paths in attributes.
QStringList PicturesNamedIn(const QByteArray& xml, QString* parseError) {
  // Takes the path out of an image string: file='Common\a.png' source='0,0,8,8' gives
  // Common\a.png.
  static const QRegularExpression kQuoted(QStringLiteral("file='([^']+)'"));
  // Excluding =, quotes and spaces keeps a whole image string from also counting as a bare path.
  static const QRegularExpression kBare(QStringLiteral("^[^=' ]+\\.(png|jpg)$"));
  QStringList pictures;
  QXmlStreamReader reader(xml);
  auto collect = [&](const QString& value) {
    for (auto it = kQuoted.globalMatch(value); it.hasNext();) {
      pictures << it.next().captured(1);
    }
    if (kBare.match(value).hasMatch()) {
      pictures << value;
    }
  };
  while (!reader.atEnd()) {
    // Malformed XML makes readNext return Invalid and atEnd true, so the loop ends there, and the
    // pictures found so far are still returned along with the error.
    if (reader.readNext() != QXmlStreamReader::StartElement) {
      continue;
    }
    for (const QXmlStreamAttribute& attribute : reader.attributes()) {
      const QString value = attribute.value().toString();
      collect(value);
      // <Default value="..."> carries further attributes, entity-decoded by the reader.
      for (auto it = QRegularExpression(QStringLiteral("=\"([^\"]*)\"")).globalMatch(value);
           it.hasNext();) {
        // Finds bare paths inside nested attributes: bkimage="Images/a.png" gives Images/a.png. A
        // nested file='...' was already found in the whole value, so it is listed twice, which
        // only repeats a check.
        collect(it.next().captured(1));
      }
    }
  }
  if (reader.hasError()) {
    *parseError = reader.errorString();
  }
  // Layouts may write paths with backslashes, while the entry names they are compared with use
  // forward slashes.
  for (QString& picture : pictures) {
    picture.replace(QLatin1Char('\\'), QLatin1Char('/'));
  }
  return pictures;
}

TEST(PackedSkin, EmbeddedUnderFixedNamesAndSameAsTheBuiltFile) {
  const QByteArray embedded = EmbeddedArchive();
  // Has to stop the test here: an empty resource would compare equal to an empty file below.
  ASSERT_FALSE(embedded.isEmpty()) << ":/ZIPRES/131 is missing";
  QFile onDisk(QStringLiteral(TARNWICK_SKIN_ZIP));
  ASSERT_TRUE(onDisk.open(QIODevice::ReadOnly)) << TARNWICK_SKIN_ZIP;
  EXPECT_EQ(embedded, onDisk.readAll());

  QImage icon(QStringLiteral(":/ICON/107"));
  ASSERT_FALSE(icon.isNull()) << ":/ICON/107 does not decode";
  EXPECT_GE(icon.width(), 32);
  EXPECT_EQ(icon.width(), icon.height());
}

TEST(PackedSkin, EveryLayoutParsesAndEveryPictureItNamesDecodes) {
  const SkinArchive archive(EmbeddedArchive());
  ASSERT_TRUE(archive.IsOpen());
  const QSet<QString> names = archive.Names();
  for (const QString& layout : kLayouts) {
    SCOPED_TRACE(layout.toStdString());
    ASSERT_TRUE(names.contains(layout));
    QString parseError;
    const QStringList pictures = PicturesNamedIn(archive.Read(layout), &parseError);
    EXPECT_TRUE(parseError.isEmpty()) << parseError.toStdString();
    for (const QString& picture : pictures) {
      // EXPECT rather than ASSERT, so one run lists all the missing pictures of a layout.
      EXPECT_TRUE(names.contains(picture)) << "missing picture " << picture.toStdString();
    }
  }
  // Goes over the archive's own names, so pictures that no layout mentions are decoded as well.
  for (const QString& name : names) {
    if (name.endsWith(QStringLiteral(".png")) || name.endsWith(QStringLiteral(".jpg"))) {
      EXPECT_FALSE(QImage::fromData(archive.Read(name)).isNull()) << name.toStdString();
    }
  }
}

// Pictures the client names in code rather than in a layout, with their expected format and size
// (0 = any).
TEST(PackedSkin, PicturesChosenAtRunTimeArePresent) {
  struct Expected {
    const char* path;
    const char* format;
    int width;
    int height;
  };
  const Expected expected[] = {
      {"Images/Header/slide0.jpg", "jpeg", 0, 0}, {"Images/Header/slide1.jpg", "jpeg", 0, 0},
      {"Images/Header/slide2.jpg", "jpeg", 0, 0}, {"Images/Header/slide3.jpg", "jpeg", 0, 0},
      {"Images/wxpay.png", "png", 20, 20},        {"Images/alipay.png", "png", 20, 20},
      {"Common/folder.png", "png", 64, 16},       {"Images/AboutUs.png", "png", 20, 20},
      {"Images/History.png", "png", 20, 20},      {"Images/Unzip.png", "png", 20, 20},
      {"Images/Help.png", "png", 20, 20},
  };
  const SkinArchive archive(EmbeddedArchive());
  ASSERT_TRUE(archive.IsOpen());
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.path);
    const QByteArray bytes = archive.Read(QString::fromLatin1(e.path));
    // ASSERT ends the whole test, so pictures after the first absent one are not looked at; the
    // trace above names the path.
    ASSERT_FALSE(bytes.isEmpty());
    const QImage image = QImage::fromData(bytes, e.format);
    ASSERT_FALSE(image.isNull()) << "not a " << e.format;
    // A width of 0 switches off the check of the height too, so both are given or neither.
    if (e.width != 0) {
      EXPECT_EQ(image.size(), QSize(e.width, e.height));
    }
  }
}

}  // namespace
