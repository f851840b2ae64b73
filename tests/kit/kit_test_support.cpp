/*
 * Builds skins and pictures for tests in memory, and keeps the event loop turning while a test
 * waits. Raw pixels are encoded as PNG, joined with the fixture folder's files in a map, zipped
 * through a temporary file and given to the application as its skin. The waiting functions call
 * the backend's PumpOnce against a steady clock. Grabs fetch the whole window from the backend and
 * crop it here. UseSkin needs the application instance, and OneShot an installed backend.
 */
#include "kit_test_support.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>

#include "backend.h"
#include "kit_test_backend.h"

namespace kittest {
namespace {

// Binary mode keeps line ends and other bytes as stored. A file that cannot be opened gives an
// empty string, not an error.
std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A file name of its own in the temporary folder (tests of several processes run at once).
std::filesystem::path UniqueTempPath(const char* suffix) {
  // The counter separates calls within one process, from several threads too; the salt, drawn once
  // per process, separates processes.
  static std::atomic<unsigned> counter{0};
  static const unsigned salt = std::random_device{}();
  return std::filesystem::temp_directory_path() /
         ("kittest-" + std::to_string(salt) + "-" + std::to_string(counter++) + suffix);
}

// ---- PNG, written without an image library: stored (uncompressed) deflate blocks ----

std::uint32_t Crc32(const std::string& bytes, std::size_t from) {
  // Built once, on the first call. Each entry is the effect of one byte value after eight shifts:
  // 128 shifts down to 1 in seven steps, and the eighth turns it into 0xEDB88320.
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = from; i < bytes.size(); ++i)
    crc = table[(crc ^ static_cast<unsigned char>(bytes[i])) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

void PutBigEndian(std::string& out, std::uint32_t value) {
  // Highest byte first, as PNG wants its integers: 258 is written as 0, 0, 1, 2.
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void PutChunk(std::string& png, const char* type, const std::string& data) {
  PutBigEndian(png, static_cast<std::uint32_t>(data.size()));
  // Taken after the length is written, because a PNG chunk's checksum covers its type and data but
  // not its length.
  const std::size_t start = png.size();
  png += type;
  png += data;
  PutBigEndian(png, Crc32(png, start));
}

// A zlib stream holding `raw` in stored blocks (no compression needed for test pictures).
std::string StoredZlib(const std::string& raw) {
  std::string out("\x78\x01", 2);
  std::size_t at = 0;
  // The body runs at least once, so empty input still gets the final block a deflate stream must
  // end with.
  do {
    // A stored block's length field has 16 bits. 70000 bytes become a block of 65535 and a last
    // one of 4465.
    const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
    const bool last = at + n == raw.size();
    out += static_cast<char>(last ? 1 : 0);
    // The length goes low byte first, followed by its complement, unlike the big-endian fields
    // around the stream.
    out += static_cast<char>(n & 0xFF);
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(~n & 0xFF);
    out += static_cast<char>((~n >> 8) & 0xFF);
    out.append(raw, at, n);
    at += n;
  } while (at < raw.size());
  // Adler-32 of the uncompressed bytes, which closes a zlib stream. For the single byte 97 both
  // sums end at 98.
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  PutBigEndian(out, (b << 16) | a);
  return out;
}

}  // namespace

std::string MakeZip(const std::map<std::string, std::string>& files) {
  const std::filesystem::path path = UniqueTempPath(".zip");
  int error = 0;
  zip_t* archive = zip_open(path.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("zip_open failed");
  for (const auto& [name, content] : files) {
    // libzip reads the buffer at zip_close, so the map must outlive the archive (it does).
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      // libzip takes over the source only when zip_file_add succeeds, so after a failure it is
      // still ours to free.
      zip_source_free(source);
      zip_discard(archive);
      throw std::runtime_error("zip_file_add failed");
    }
  }
  // The archive is written here, so the file can be read back only afterwards. A failed close
  // leaves the archive open, hence the discard.
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    throw std::runtime_error("zip_close failed");
  }
  std::string bytes = ReadWholeFile(path);
  std::error_code ignored;
  // The error_code overload keeps a failed deletion from throwing away a finished archive.
  std::filesystem::remove(path, ignored);
  return bytes;
}

std::string PngBytes(int width, int height, const std::vector<std::uint32_t>& argb) {
  if (width <= 0 || height <= 0 ||
      argb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    throw std::invalid_argument("PngBytes: the pixels do not match the size");
  std::string raw;
  raw.reserve(static_cast<std::size_t>(height) * (static_cast<std::size_t>(width) * 4 + 1));
  for (int y = 0; y < height; ++y) {
    raw += '\0';  // no filter
    for (int x = 0; x < width; ++x) {
      // Pixels come as 0xAARRGGBB and leave as R, G, B, A: 0xFF336699 becomes 33 66 99 FF.
      const std::uint32_t p = argb[static_cast<std::size_t>(y) * width + x];
      raw += static_cast<char>((p >> 16) & 0xFF);
      raw += static_cast<char>((p >> 8) & 0xFF);
      raw += static_cast<char>(p & 0xFF);
      raw += static_cast<char>(p >> 24);
    }
  }
  std::string header;
  PutBigEndian(header, static_cast<std::uint32_t>(width));
  PutBigEndian(header, static_cast<std::uint32_t>(height));
  // The explicit length is needed because the literal holds zero bytes, at which a plain
  // conversion would stop.
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no interlace
  std::string png("\x89PNG\r\n\x1a\n", 8);
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", StoredZlib(raw));
  PutChunk(png, "IEND", "");
  return png;
}

std::string PngBytes(int width, int height, std::uint32_t argb) {
  // A negative product becomes 0 instead of a huge vector size; the other overload then rejects
  // the dimensions.
  return PngBytes(
      width, height,
      std::vector<std::uint32_t>(static_cast<std::size_t>(std::max(0, width * height)), argb));
}

std::map<std::string, std::string> FixtureFiles() {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(KIT_FIXTURE_DIR)) {
    if (!entry.is_regular_file()) continue;
    files[entry.path().filename().string()] = ReadWholeFile(entry.path());
  }
  // Checked before the generated pictures are added, since they would hide an empty folder.
  if (files.empty()) throw std::runtime_error("no fixture layouts in " KIT_FIXTURE_DIR);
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
  return ReadWholeFile(TARNWICK_SKIN_ZIP);
#else
  return {};
#endif
}

bool PumpUntil(const std::function<bool()>& done, int maxMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
  // The condition is tested before the clock, so one that already holds succeeds even with maxMs
  // at 0, and one met by the last pump still counts.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    backend::PumpOnce();
  }
  return true;
}

void Pump(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) backend::PumpOnce();
}

OneShot::OneShot(int ms, std::function<void()> work) : work_(std::move(work)) {
  ticker_ = kit::detail::Backend::Get()->CreateTicker([this] {
    if (fired_) return;
    // Set and stopped before the work runs, so that work which pumps events itself cannot be
    // started a second time by another tick. The callback holds this object's address, so the
    // object must not move.
    fired_ = true;
    ticker_->Stop();
    work_();
  });
  if (!ticker_) throw std::runtime_error("no timer");
  ticker_->Start(ms);
}

OneShot::~OneShot() = default;

Picture Picture::Part(const kit::Rect& area) const {
  Picture part;
  // The far edges are clamped from the near ones, so an inverted or outside area gives an empty
  // picture, not a negative size. In a picture 100 wide, 90 to 130 yields 10 columns.
  const int left = std::clamp(area.left, 0, width), top = std::clamp(area.top, 0, height);
  const int right = std::clamp(area.right, left, width),
            bottom = std::clamp(area.bottom, top, height);
  part.width = right - left;
  part.height = bottom - top;
  part.argb.reserve(static_cast<std::size_t>(part.width) * part.height);
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) part.argb.push_back(Pixel(x, y));
  return part;
}

Picture Grab(kit::WindowImplBase& window) { return backend::GrabWindow(window); }

Picture Grab(kit::WindowImplBase& window, const kit::Rect& area) { return Grab(window).Part(area); }

}  // namespace kittest
