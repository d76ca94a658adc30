// The image tests' model of an image block: its layout (height, bytes per row, last mask,
// then the planes from the highest, rows of bpr bytes) read and written a pixel at a time,
// and a block of random bytes under a valid header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace pane::testing_image {

struct Img {
  int planes = 1, w = 0, h = 0, bpr = 0;
  std::size_t Byte(int p, int i, int j) const {
    return 6 + std::size_t(planes - 1 - p) * std::size_t(bpr) * std::size_t(h) +
           std::size_t(j) * std::size_t(bpr) + std::size_t(i >> 3);
  }
  int Pixel(const std::vector<uint8_t>& b, int i, int j) const {
    int c = 0;
    for (int p = 0; p < planes; ++p)
      if (b[Byte(p, i, j)] & (0x80 >> (i & 7))) c |= 1 << p;
    return c;
  }
  void SetPixel(std::vector<uint8_t>& b, int i, int j, int c) const {
    for (int p = 0; p < planes; ++p) {
      uint8_t& v = b[Byte(p, i, j)];
      const uint8_t bit = uint8_t(0x80 >> (i & 7));
      v = uint8_t((c >> p) & 1 ? v | bit : v & ~bit);
    }
  }
  // The bits of each row past w, which an image read leaves 0.
  bool TailsClear(const std::vector<uint8_t>& b) const {
    for (int p = 0; p < planes; ++p)
      for (int j = 0; j < h; ++j)
        for (int i = w; i < bpr * 8; ++i)
          if (b[Byte(p, i, j)] & (0x80 >> (i & 7))) return false;
    return true;
  }
};

// A block of random bytes under a valid header for w x h, followed by `slack` random bytes.
inline std::vector<uint8_t> RandomImage(std::mt19937& rng, int planes, int w, int h, int slack,
                                        Img& img) {
  img = {planes, w, h, (w + 7) / 8};
  std::vector<uint8_t> b(6 + std::size_t(planes) * std::size_t(img.bpr) * std::size_t(h) +
                         std::size_t(slack));
  for (uint8_t& v : b) v = uint8_t(rng());
  b[0] = uint8_t(h);
  b[1] = uint8_t(h >> 8);
  b[2] = uint8_t(img.bpr);
  b[3] = uint8_t(img.bpr >> 8);
  b[4] = (w & 7) ? uint8_t(0xFF << (8 - (w & 7))) : 0xFF;
  b[5] = 0;
  return b;
}

}  // namespace pane::testing_image
