/*
 * Encodes text as a QR symbol with libqrencode, paints it enlarged into rows of grey pixels, and
 * has libpng compress those rows straight into a string. The picture is complete before libpng
 * starts, so the writing step only passes rows on. A failure in either library ends in an empty
 * result, never a partial image.
 */
#include "qr_png.h"

#include <png.h>
#include <qrencode.h>

#include <memory>
#include <vector>

namespace demostore {
namespace {

constexpr int kScale = 6;
// Scanners need this light border to find the edge of the symbol.
constexpr int kQuietModules = 4;

// The symbol is allocated inside the C library, so it must go back through QRcode_free and not
// delete.
struct QrFree {
  void operator()(QRcode* code) const { QRcode_free(code); }
};

// libpng reports errors by longjmp; the write struct and its info struct are released together.
class PngWriter {
 public:
  PngWriter() {
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png_ != nullptr) info_ = png_create_info_struct(png_);
  }
  ~PngWriter() { png_destroy_write_struct(&png_, info_ != nullptr ? &info_ : nullptr); }
  // A copy would release the same libpng structs twice.
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;
  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

void AppendToString(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

// A string has nothing to flush, but passing null would select libpng's default flush, which
// treats the io pointer as a FILE.
void NoFlush(png_structp) {}

bool WritePng(const std::vector<std::vector<png_byte>>& rows, int side, std::string& out) {
  PngWriter writer;
  if (writer.png() == nullptr || writer.info() == nullptr) return false;
  // An error in a libpng call below jumps back here with a nonzero value. The writer is built
  // before this point, so its destructor still runs on the return.
  if (setjmp(png_jmpbuf(writer.png())) != 0) return false;
  png_set_write_fn(writer.png(), &out, AppendToString, NoFlush);
  png_set_IHDR(writer.png(), writer.info(), side, side, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(writer.png(), writer.info());
  for (const auto& row : rows) png_write_row(writer.png(), row.data());
  png_write_end(writer.png(), nullptr);
  return true;
}

}  // namespace

std::string MakeQrPng(const std::string& text) {
  // Version 0 lets the library pick the smallest symbol that holds the text.
  std::unique_ptr<QRcode, QrFree> code(QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M));
  if (!code) return {};
  // A 21-module symbol gives 21 + 8 = 29 modules, so 174 pixels a side.
  const int modules = code->width + 2 * kQuietModules;
  const int side = modules * kScale;
  // Starting all white leaves the border and the light modules done; only dark modules are
  // painted.
  std::vector<std::vector<png_byte>> rows(side, std::vector<png_byte>(side, 0xFF));
  for (int y = 0; y < code->width; ++y) {
    for (int x = 0; x < code->width; ++x) {
      // Only the lowest bit tells dark from light; the other bits describe the module's role.
      if ((code->data[y * code->width + x] & 1) == 0) continue;
      for (int dy = 0; dy < kScale; ++dy) {
        // Module row 0 covers pixel rows 24 to 29.
        auto& row = rows[(y + kQuietModules) * kScale + dy];
        for (int dx = 0; dx < kScale; ++dx) row[(x + kQuietModules) * kScale + dx] = 0x00;
      }
    }
  }
  std::string png;
  if (!WritePng(rows, side, png)) return {};
  return png;
}

}  // namespace demostore
