// WritePng for the web builds, which have no libpng: the same picture (8-bit RGB, the pHYs
// of the mode's display size) with its image data in stored deflate blocks, which every PNG
// reader takes. The file is written under a temporary name and renamed, as natively.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>

#include "host/Png.h"

namespace pane {
namespace {

const std::array<uint32_t, 256>& CrcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

uint32_t Crc(const uint8_t* p, std::size_t n, uint32_t c = 0xFFFFFFFFu) {
  const auto& t = CrcTable();
  for (std::size_t i = 0; i < n; ++i) c = t[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c;
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

void Chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
  Put32(out, uint32_t(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, Crc(out.data() + start, out.size() - start) ^ 0xFFFFFFFFu);
}

// A zlib stream of stored blocks (at most 65535 bytes each) with its Adler-32.
std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> z{0x78, 0x01};
  std::size_t at = 0;
  do {
    const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
    const bool last = at + n == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(uint8_t(n));
    z.push_back(uint8_t(n >> 8));
    z.push_back(uint8_t(~n));
    z.push_back(uint8_t(~n >> 8));
    z.insert(z.end(), raw.begin() + std::ptrdiff_t(at), raw.begin() + std::ptrdiff_t(at + n));
    at += n;
  } while (at < raw.size());
  uint32_t a = 1, b = 0;
  for (const uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  Put32(z, (b << 16) | a);
  return z;
}

std::vector<uint8_t> EncodePng(const uint32_t* pixels, int width, int height, std::size_t pitch,
                               int displayWidth, int displayHeight) {
  std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  Put32(ihdr, uint32_t(width));
  Put32(ihdr, uint32_t(height));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter, no interlace
  Chunk(png, "IHDR", ihdr);
  // Pixel width : height = (displayWidth / width) : (displayHeight / height); pHYs holds
  // pixels per unit, the inverse of the pixel's size on each axis.
  if (displayWidth > 0 && displayHeight > 0) {
    uint64_t ppuX = uint64_t(width) * uint64_t(displayHeight);
    uint64_t ppuY = uint64_t(height) * uint64_t(displayWidth);
    const uint64_t g = std::gcd(ppuX, ppuY);
    std::vector<uint8_t> phys;
    Put32(phys, uint32_t(ppuX / g));
    Put32(phys, uint32_t(ppuY / g));
    phys.push_back(0);  // unit unknown
    Chunk(png, "pHYs", phys);
  }
  std::vector<uint8_t> raw;
  raw.reserve(std::size_t(height) * (std::size_t(width) * 3 + 1));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // filter: none
    const uint32_t* src = pixels + std::size_t(y) * pitch;
    for (int x = 0; x < width; ++x) {
      raw.push_back(uint8_t(src[x] >> 16));
      raw.push_back(uint8_t(src[x] >> 8));
      raw.push_back(uint8_t(src[x]));
    }
  }
  Chunk(png, "IDAT", StoredZlib(raw));
  Chunk(png, "IEND", {});
  return png;
}

}  // namespace

bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height,
              std::size_t pitch, int displayWidth, int displayHeight, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = path + ": " + why;
    return false;
  };
  if (width <= 0 || height <= 0 || !pixels || pitch < std::size_t(width))
    return fail("no picture to write");
  const std::vector<uint8_t> png =
      EncodePng(pixels, width, height, pitch, displayWidth, displayHeight);
  // A short temporary name in the same folder, so the rename is atomic. Its number is
  // counted rather than drawn: mkstemp here draws from a clock of whole milliseconds.
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string tmp;
  int fd = -1;
  for (int n = 0; fd < 0 && n < 1000; ++n) {
    tmp = dir + ".pane-png-" + std::to_string(n);
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return fail(std::strerror(errno));
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    const int e = errno;
    ::close(fd);
    std::remove(tmp.c_str());
    return fail(std::strerror(e));
  }
  const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  const int e = errno;
  if (std::fclose(f) != 0 || !written) {
    std::remove(tmp.c_str());
    return fail(std::strerror(written ? errno : e));
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    const int re = errno;
    std::remove(tmp.c_str());
    return fail(std::strerror(re));
  }
  return true;
}

}  // namespace pane
