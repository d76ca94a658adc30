/*
 * Converts between 32-bit pixel buffers and PNG files with libpng. In both directions the error
 * callback stores libpng's message in a local PngErrors and jumps back to a setjmp point, where
 * the libpng structs are freed and the message goes to the caller. Writing fills a temporary file
 * that takes the final name only after flush and close have succeeded. Reading has libpng turn
 * other colour types and depths into 8-bit RGB rows, which are then packed into the same pixel
 * layout that writing takes.
 */
#include "host/Png.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>

namespace pane {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

void SetError(std::string* error, const std::string& what) {
  if (error) *error = what;
}

// libpng reports errors through a callback; the message is kept and setjmp unwinds.
struct PngErrors {
  std::string message;
};
void OnPngError(png_structp png, png_const_charp msg) {
  if (auto* e = static_cast<PngErrors*>(png_get_error_ptr(png))) e->message = msg;
  // libpng requires that an error callback never returns, so this jump is what ends the failed
  // call.
  png_longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

// mkstemp makes files readable by their owner only; a screenshot gets the usual mode.
mode_t CurrentUmask() {
  // The mask can only be read by setting another one, so it is set to 0 for a moment and put back.
  const mode_t m = ::umask(0);
  ::umask(m);
  return m;
}

}  // namespace

bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height,
              std::size_t pitch, int displayWidth, int displayHeight, std::string* error) {
  // The pitch counts pixels, not bytes, and may be larger than the width when rows have padding.
  if (width <= 0 || height <= 0 || !pixels || pitch < std::size_t(width)) {
    SetError(error, path + ": no picture to write");
    return false;
  }
  // A short temporary name in the same folder: the rename is then atomic, and a name that
  // just fits is not pushed over the length limit by a suffix.
  const std::size_t slash = path.rfind('/');
  std::string tmp = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
                    ".pane-png-XXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) {
    SetError(error, path + ": " + std::strerror(errno));
    return false;
  }
  ::fchmod(fd, 0644 & ~CurrentUmask());
  // From here the stream owns the descriptor; only when fdopen fails must it be closed by hand.
  File f(::fdopen(fd, "wb"));
  if (!f) {
    SetError(error, path + ": " + std::strerror(errno));
    ::close(fd);
    std::remove(tmp.c_str());
    return false;
  }
  PngErrors errors;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    SetError(error, path + ": out of memory");
    return false;
  }
  // One RGB row, reused for each line. It is allocated before setjmp, so an error's jump back does
  // not skip its destructor.
  std::vector<uint8_t> row(std::size_t(width) * 3);
  // The direct call gives 0 and goes on; an error in a later libpng call comes back here with a
  // nonzero value.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    f.reset();
    std::remove(tmp.c_str());
    SetError(error, path + ": " + errors.message);
    return false;
  }
  png_init_io(png, f.get());
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Pixel width : height = (displayWidth / width) : (displayHeight / height); pHYs holds
  // pixels per unit, the inverse of the pixel's size on each axis.
  if (displayWidth > 0 && displayHeight > 0) {
    // Example: 320x200 shown at 640x480 gives 320*480 = 153600 and 200*640 = 128000; divided by
    // their common divisor 25600 that is 6:5, a pixel taller than it is wide.
    uint64_t ppuX = uint64_t(width) * uint64_t(displayHeight);
    uint64_t ppuY = uint64_t(height) * uint64_t(displayWidth);
    const uint64_t g = std::gcd(ppuX, ppuY);
    ppuX /= g;
    ppuY /= g;
    png_set_pHYs(png, info, png_uint_32(ppuX), png_uint_32(ppuY), PNG_RESOLUTION_UNKNOWN);
  }
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const uint32_t* src = pixels + std::size_t(y) * pitch;
    for (int x = 0; x < width; ++x) {
      // Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the top byte is dropped.
      row[3 * x] = uint8_t(src[x] >> 16);
      row[3 * x + 1] = uint8_t(src[x] >> 8);
      row[3 * x + 2] = uint8_t(src[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  const bool flushed = std::fflush(f.get()) == 0;
  // The stream is taken out of its holder because FileCloser would discard the result of fclose,
  // and a late write error can show up there.
  std::FILE* raw = f.release();
  const bool closed = std::fclose(raw) == 0;
  // The rename comes last and only after both checks, so a failure leaves a file already at the
  // path as it was.
  if (!flushed || !closed || std::rename(tmp.c_str(), path.c_str()) != 0) {
    SetError(error, path + ": " + std::strerror(errno));
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

bool ReadPng(const std::string& path, PngImage& out, std::string* error) {
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) {
    SetError(error, path + ": " + std::strerror(errno));
    return false;
  }
  uint8_t sig[8];
  // These eight bytes are now consumed, which is why png_set_sig_bytes is told about them below.
  if (std::fread(sig, 1, 8, f.get()) != 8 || png_sig_cmp(sig, 0, 8) != 0) {
    SetError(error, path + ": not a PNG file");
    return false;
  }
  PngErrors errors;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    SetError(error, path + ": out of memory");
    return false;
  }
  // Everything the reading changes lives behind a pointer set before setjmp, so an error's
  // jump back finds it intact.
  const auto rowHolder = std::make_unique<std::vector<uint8_t>>();
  std::vector<uint8_t>& row = *rowHolder;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    SetError(error, path + ": " + errors.message);
    return false;
  }
  png_init_io(png, f.get());
  png_set_sig_bytes(png, 8);
  // A picture wider or higher than 16384 makes png_read_info fail, before the pixel buffer is
  // sized from the header.
  png_set_user_limits(png, 16384, 16384);
  png_read_info(png, info);
  // These conversions must be requested before png_read_update_info, which makes png_get_rowbytes
  // report the size of the converted row. Alpha is dropped, not blended.
  png_set_strip_16(png);
  png_set_packing(png);
  png_set_expand(png);
  png_set_gray_to_rgb(png);
  png_set_strip_alpha(png);
  png_read_update_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  png_uint_32 px = 1, py = 1;
  int unit = 0;
  // The unit is ignored, since just the ratio of the two values matters here.
  if (!png_get_pHYs(png, info, &px, &py, &unit)) px = py = 1;
  row.resize(png_get_rowbytes(png, info));
  // The loop below reads three bytes for each pixel, so a shorter row is refused. png_error takes
  // the same way out through setjmp as libpng's own errors.
  if (row.size() < std::size_t(w) * 3) png_error(png, "unexpected row layout");
  out.width = int(w);
  out.height = int(h);
  out.ppuX = px;
  out.ppuY = py;
  out.pixels.assign(std::size_t(w) * h, 0);
  for (png_uint_32 y = 0; y < h; ++y) {
    png_read_row(png, row.data(), nullptr);
    for (png_uint_32 x = 0; x < w; ++x)
      out.pixels[std::size_t(y) * w + x] =
          (uint32_t(row[3 * x]) << 16) | (uint32_t(row[3 * x + 1]) << 8) | row[3 * x + 2];
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace pane
