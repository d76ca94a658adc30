// The image routines against a pixel model, in every adapter's mode: seeded random
// rectangles of every width and shift, at the screen's edges and past them, put in every
// mode, and image blocks with and without bytes after them. After each call the whole video
// memory (or the whole destination block) must equal the model byte for byte, so a write past
// a row's own bytes shows wherever it lands.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "GraphicsFixture.h"
#include "ImageModel.h"
#include "platform/core/Memory.h"

namespace pane {
namespace {

using testing::GraphicsTest;

// The video memory of the mode, whole: the four planes, or the 64 KB from the adapter's
// segment.
struct Video {
  bool planar = true;
  int width = 0, height = 0, bpr = 0, maxc = 0;

  Video() {
    const VideoModeInfo& m = CurrentVideoMode();
    planar = m.layout == VideoLayout::Planar;
    width = m.width;
    height = m.height;
    bpr = m.bytesPerRow;
    maxc = ActivePaneMode.MaxColor();
  }
  int Planes() const { return planar ? 4 : 1; }
  uint32_t Segment() const { return uint32_t(CurrentVideoMode().segment) << 4; }

  std::vector<uint8_t> Grab() const {
    std::vector<uint8_t> v;
    if (planar) {
      for (int p = 0; p < 4; ++p) v.insert(v.end(), VgaPlane(p), VgaPlane(p) + kPlaneBytes);
    } else {
      const uint8_t* m = HostPtr(Segment());
      v.assign(m, m + 0x10000);
    }
    return v;
  }
  void Restore(const std::vector<uint8_t>& g) const {
    if (planar) {
      for (int p = 0; p < 4; ++p) std::copy_n(g.begin() + std::ptrdiff_t(p) * kPlaneBytes, kPlaneBytes, VgaPlane(p));
    } else {
      std::copy(g.begin(), g.end(), HostPtr(Segment()));
    }
  }
  void Fill(std::mt19937& rng) const {
    if (planar) {
      for (int p = 0; p < 4; ++p)
        for (uint32_t i = 0; i < kPlaneBytes; ++i) VgaPlane(p)[i] = uint8_t(rng());
    } else {
      uint8_t* m = HostPtr(Segment());
      for (uint32_t i = 0; i < 0x10000; ++i) m[i] = uint8_t(rng());
    }
  }
  // The byte of plane p holding pixel (x, y) in a grabbed copy, and its bit.
  std::size_t At(int p, int x, int y) const {
    if (planar) return std::size_t(p) * kPlaneBytes + std::size_t(y) * bpr + std::size_t(x >> 3);
    return std::size_t(MonoRowOffset(uint16_t(y), 0)) + std::size_t(x >> 3);
  }
  int Pixel(const std::vector<uint8_t>& v, int x, int y) const {
    int c = 0;
    for (int p = 0; p < Planes(); ++p)
      if (v[At(p, x, y)] & (0x80 >> (x & 7))) c |= 1 << p;
    return c;
  }
  void SetPixel(std::vector<uint8_t>& v, int x, int y, int c) const {
    for (int p = 0; p < Planes(); ++p) {
      uint8_t& b = v[At(p, x, y)];
      const uint8_t bit = uint8_t(0x80 >> (x & 7));
      b = uint8_t((c >> p) & 1 ? b | bit : b & ~bit);
    }
  }
};

using testing_image::Img;
using testing_image::RandomImage;

class ImageTransferTest : public GraphicsTest, public ::testing::WithParamInterface<const char*> {
 protected:
  ImageTransferTest() {
    const std::string m = GetParam();
    if (m.rfind("CGA", 0) == 0) config.adapter = AdapterKind::CGA;
    if (m.rfind("HERC", 0) == 0) config.adapter = AdapterKind::Hercules;
  }
  void RunIn(const std::function<void(const Video&, std::mt19937&)>& body) {
    RunGfx([&] {
      Enter(GetParam());
      const Video v;
      std::mt19937 rng(2718);
      body(v, rng);
    });
  }
  // A width: mostly narrow, sometimes a few strokes, now and then most of the screen.
  static int Width(std::mt19937& rng, int most) {
    const int k = int(rng() % 8);
    const int w = k < 5 ? 1 + int(rng() % 40) : k < 7 ? 1 + int(rng() % 160) : 1 + int(rng() % most);
    return std::min(w, most);
  }
};

INSTANTIATE_TEST_SUITE_P(Modes, ImageTransferTest,
                         ::testing::Values("EGA640x350x16", "VGA640x480x16", "CGA640x200x2",
                                           "HERC720x348x2"));

TEST_P(ImageTransferTest, ScreenRectanglesReadIntoImagesWithZerosPastTheScreen) {
  RunIn([](const Video& v, std::mt19937& rng) {
    for (int k = 0; k < 300; ++k) {
      v.Fill(rng);
      const std::vector<uint8_t> before = v.Grab();
      const int x = int(rng() % uint32_t(v.width + 16)), y = int(rng() % uint32_t(v.height + 4));
      const int w = Width(rng, v.width), h = 1 + int(rng() % 40);
      Img img{v.Planes(), w, h, (w + 7) / 8};
      const int slack = (k & 1) ? 16 : 0;
      std::vector<uint8_t> b(std::size_t(BigImageSize(uint16_t(x), uint16_t(y), uint16_t(x + w - 1),
                                                      uint16_t(y + h - 1))) +
                                 std::size_t(slack),
                             0xA5);
      GetBitI(uint16_t(x), uint16_t(y), uint16_t(x + w - 1), uint16_t(y + h - 1), b);
      SCOPED_TRACE(::testing::Message() << "case " << k << ": " << w << "x" << h << " at " << x
                                        << "," << y);
      ASSERT_EQ(v.Grab(), before);
      ASSERT_EQ(b[0] | (b[1] << 8), h);
      ASSERT_EQ(b[2] | (b[3] << 8), img.bpr);
      for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
          const bool on = x + i < v.width && y + j < v.height;
          ASSERT_EQ(img.Pixel(b, i, j), on ? v.Pixel(before, x + i, y + j) : 0) << i << "," << j;
        }
      ASSERT_TRUE(img.TailsClear(b));
      for (int s = 0; s < slack; ++s) ASSERT_EQ(b[b.size() - 1 - std::size_t(s)], 0xA5);
    }
  });
}

TEST_P(ImageTransferTest, ImagesPutInEveryModeChangeOnlyTheirPixelsOnTheScreen) {
  RunIn([](const Video& v, std::mt19937& rng) {
    const uint16_t modes[] = {FGNorm, FGAnd, FGOr, FGXor};
    for (int k = 0; k < 400; ++k) {
      v.Fill(rng);
      const int w = Width(rng, v.width), h = 1 + int(rng() % 40);
      Img img{};
      const std::vector<uint8_t> b = RandomImage(rng, v.Planes(), w, h, (k & 1) ? 16 : 0, img);
      // Mostly on the screen, sometimes over its right or lower edge.
      const int x = (k % 5 == 0) ? v.width - 1 - int(rng() % 24) : int(rng() % uint32_t(v.width));
      const int y = (k % 7 == 0) ? v.height - 1 - int(rng() % 8) : int(rng() % uint32_t(v.height));
      const uint16_t mode = uint16_t(modes[rng() % 4] | ((rng() % 4 == 0) ? FGNot : 0));
      std::vector<uint8_t> want = v.Grab();
      for (int j = 0; j < h && y + j < v.height; ++j)
        for (int i = 0; i < w && x + i < v.width; ++i) {
          const int d = v.Pixel(want, x + i, y + j);
          int s = img.Pixel(b, i, j);
          if (mode & FGNot) s = ~s & v.maxc;
          const int m = mode & 0x18;
          const int c = m == FGAnd ? (d & s) : m == FGOr ? (d | s) : m == FGXor ? (d ^ s) : s;
          v.SetPixel(want, x + i, y + j, c);
        }
      Putbiti(uint16_t(x), uint16_t(y), b, mode);
      ASSERT_EQ(v.Grab(), want) << "case " << k << ": " << w << "x" << h << " at " << x << ","
                                << y << " mode " << mode;
    }
  });
}

TEST_P(ImageTransferTest, PartsOfImagesComeOutWithZerosPastTheSource) {
  RunIn([](const Video& v, std::mt19937& rng) {
    for (int k = 0; k < 400; ++k) {
      const int sw = Width(rng, 400), sh = 1 + int(rng() % 30);
      Img src{};
      const std::vector<uint8_t> sb = RandomImage(rng, v.Planes(), sw, sh, (k & 1) ? 16 : 0, src);
      // A part inside the source, or now and then running past its edges; the whole of it at
      // times.
      int x = int(rng() % uint32_t(sw)), y = int(rng() % uint32_t(sh));
      int w = 1 + int(rng() % uint32_t(sw - x + (k % 6 == 0 ? 20 : 0)));
      int h = 1 + int(rng() % uint32_t(sh - y + (k % 6 == 0 ? 3 : 0)));
      if (k % 9 == 0) x = 0, y = 0, w = sw, h = sh;
      Img dst{v.Planes(), w, h, (w + 7) / 8};
      const int slack = (k & 2) ? 16 : 0;
      std::vector<uint8_t> db(6 + std::size_t(v.Planes()) * dst.bpr * h + std::size_t(slack), 0x5A);
      ExtractIMG(uint16_t(x), uint16_t(y), uint16_t(x + w - 1), uint16_t(y + h - 1), db, sb);
      SCOPED_TRACE(::testing::Message() << "case " << k << ": " << w << "x" << h << " at " << x
                                        << "," << y << " of " << sw << "x" << sh);
      for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
          const bool in = x + i < sw && y + j < sh;
          ASSERT_EQ(dst.Pixel(db, i, j), in ? src.Pixel(sb, x + i, y + j) : 0) << i << "," << j;
        }
      ASSERT_TRUE(dst.TailsClear(db));
      for (int s = 0; s < slack; ++s) ASSERT_EQ(db[db.size() - 1 - std::size_t(s)], 0x5A);
    }
  });
}

TEST_P(ImageTransferTest, ImagesOverlaidChangeOnlyTheirPixelsInTheDestination) {
  RunIn([](const Video& v, std::mt19937& rng) {
    for (int k = 0; k < 400; ++k) {
      const int dw = Width(rng, 400), dh = 1 + int(rng() % 30);
      Img dst{}, src{};
      std::vector<uint8_t> db = RandomImage(rng, v.Planes(), dw, dh, (k & 1) ? 16 : 0, dst);
      int x = int(rng() % uint32_t(dw)), y = int(rng() % uint32_t(dh));
      int sw = 1 + int(rng() % uint32_t(dw - x + (k % 5 == 0 ? 20 : 0)));
      int sh = 1 + int(rng() % uint32_t(dh - y + (k % 5 == 0 ? 3 : 0)));
      if (k % 9 == 0) x = 0, y = 0, sw = dw, sh = dh;  // the whole destination
      const std::vector<uint8_t> sb = RandomImage(rng, v.Planes(), sw, sh, (k & 2) ? 16 : 0, src);
      std::vector<uint8_t> want = db;
      for (int j = 0; j < sh && y + j < dh; ++j)
        for (int i = 0; i < sw && x + i < dw; ++i) dst.SetPixel(want, x + i, y + j, src.Pixel(sb, i, j));
      OverlayIMG(uint16_t(x), uint16_t(y), sb, db);
      ASSERT_EQ(db, want) << "case " << k << ": " << sw << "x" << sh << " at " << x << "," << y
                          << " of " << dw << "x" << dh;
    }
  });
}

TEST_P(ImageTransferTest, VerticalLinesDrawWhatTheirPixelsDrawOneByOne) {
  // A column is drawn in one pass per plane: each pixel as Putpixs draws it, the ink where
  // the line pattern's bit for its row is set, colour 0 where only the transparency's is, in
  // every write mode, up and down, cut at the screen's edges.
  RunIn([](const Video& v, std::mt19937& rng) {
    const uint16_t modes[] = {FGNorm, FGAnd, FGOr, FGXor};
    const VideoInfoPtr m = ActivePaneMode;
    for (int k = 0; k < 200; ++k) {
      v.Fill(rng);
      const std::vector<uint8_t> screen = v.Grab();
      const int x = int(rng() % uint32_t(v.width));
      const int ya = int(rng() % uint32_t(v.height + 8)), yb = int(rng() % uint32_t(v.height + 8));
      const uint16_t colour = uint16_t(rng() % uint32_t(v.maxc + 1));
      const uint8_t pat = (k % 3 == 0) ? 0xFF : uint8_t(rng()), transp = (k % 2) ? uint8_t(rng()) : 0;
      const uint16_t mode = modes[rng() % 4];
      m.SetPaneFillMask(pat);
      m.Settransparency(transp);
      m.SetRmwBits(mode);
      FastLine(uint16_t(x), uint16_t(ya), uint16_t(x), uint16_t(yb), colour);
      const std::vector<uint8_t> line = v.Grab();
      v.Restore(screen);
      for (int y = std::min(ya, yb); y <= std::max(ya, yb) && y < v.height; ++y) {
        // A line of one pixel is a row's span: its column picks the pattern bit.
        const uint8_t bit = uint8_t(0x80 >> ((ya == yb ? x : y) & 7));
        if (pat & bit)
          Putpixs(uint16_t(x), uint16_t(y), colour);
        else if (transp & bit)
          Putpixs(uint16_t(x), uint16_t(y), 0);
      }
      ASSERT_TRUE(line == v.Grab()) << "case " << k << ": x " << x << ", rows " << ya << ".." << yb
                                << ", pattern " << int(pat) << ", transparency " << int(transp)
                                << ", mode " << mode;
    }
    m.SetPaneFillMask(0xFFFF);
    m.Settransparency(0);
    m.SetRmwBits(FGNorm);
  });
}

// A part of w x h at (x, y) of a source, or now and then one running past its right or lower
// edge; a quarter of them at byte boundaries, so the straight and the shifted copies both run.
struct Part {
  int x, y, w, h;
};
Part RandomPart(std::mt19937& rng, int k, int sw, int sh) {
  int x = int(rng() % uint32_t(sw)), y = int(rng() % uint32_t(sh));
  if (k % 4 == 0) x &= ~7;
  const int w = 1 + int(rng() % uint32_t(sw - x + (k % 6 == 0 ? 20 : 0)));
  const int h = 1 + int(rng() % uint32_t(sh - y + (k % 6 == 0 ? 3 : 0)));
  return {x, y, w, h};
}
// Where a part goes in a destination of dw x dh: inside, now and then over its edges.
void RandomCorner(std::mt19937& rng, int k, int dw, int dh, int& dx, int& dy) {
  dx = (k % 5 == 0) ? std::max(0, dw - 1 - int(rng() % 24)) : int(rng() % uint32_t(dw));
  dy = (k % 7 == 0) ? std::max(0, dh - 1 - int(rng() % 4)) : int(rng() % uint32_t(dh));
  if (k % 8 < 2) dx &= ~7;
}

TEST_P(ImageTransferTest, PartsCopiedBetweenImagesChangeOnlyTheirPixelsInTheDestination) {
  RunIn([](const Video& v, std::mt19937& rng) {
    for (int k = 0; k < 500; ++k) {
      Img src{}, dst{};
      const int sw = Width(rng, 400), sh = 1 + int(rng() % 30);
      const int dw = Width(rng, 400), dh = 1 + int(rng() % 30);
      const std::vector<uint8_t> sb = RandomImage(rng, v.Planes(), sw, sh, (k & 1) ? 16 : 0, src);
      std::vector<uint8_t> db = RandomImage(rng, v.Planes(), dw, dh, (k & 2) ? 16 : 0, dst);
      const Part pt = RandomPart(rng, k, sw, sh);
      int dx = 0, dy = 0;
      RandomCorner(rng, k, dw, dh, dx, dy);
      std::vector<uint8_t> want = db;
      for (int j = 0; j < pt.h && pt.y + j < sh && dy + j < dh; ++j)
        for (int i = 0; i < pt.w && pt.x + i < sw && dx + i < dw; ++i)
          dst.SetPixel(want, dx + i, dy + j, src.Pixel(sb, pt.x + i, pt.y + j));
      CopyIMG(uint16_t(pt.x), uint16_t(pt.y), uint16_t(pt.x + pt.w - 1), uint16_t(pt.y + pt.h - 1),
              sb, uint16_t(dx), uint16_t(dy), db);
      ASSERT_EQ(db, want) << "case " << k << ": " << pt.w << "x" << pt.h << " at " << pt.x << ","
                          << pt.y << " of " << sw << "x" << sh << " to " << dx << "," << dy
                          << " of " << dw << "x" << dh;
    }
  });
}

TEST_P(ImageTransferTest, PartsAsWideAsOneStrokeReachTheLastBytesOfTheirImages) {
  // Parts of 50 to 64 pixels at every shift, ending at the right edge of the destination's
  // last row (no room past it) and starting at or ending near the end of the source's.
  RunIn([](const Video& v, std::mt19937& rng) {
    for (int w = 50; w <= 64; ++w)
      for (int ss : {0, 1, 5, 7})
        for (int ds : {0, 1, 6, 7}) {
          Img src{}, dst{};
          const int sw = ss + w + int(rng() % 3), dw = 8 + ds + w;
          const std::vector<uint8_t> sb = RandomImage(rng, v.Planes(), sw, 3, 0, src);
          std::vector<uint8_t> db = RandomImage(rng, v.Planes(), dw, 4, 0, dst);
          std::vector<uint8_t> want = db;
          for (int j = 0; j < 3; ++j)
            for (int i = 0; i < w; ++i) dst.SetPixel(want, 8 + ds + i, 1 + j, src.Pixel(sb, ss + i, j));
          CopyIMG(uint16_t(ss), 0, uint16_t(ss + w - 1), 2, sb, uint16_t(8 + ds), 1, db);
          ASSERT_EQ(db, want) << w << " pixels from shift " << ss << " to shift " << ds;
        }
  });
}

TEST_P(ImageTransferTest, ScreenPartsReadIntoImagesChangeOnlyTheirPixels) {
  RunIn([](const Video& v, std::mt19937& rng) {
    for (int k = 0; k < 300; ++k) {
      v.Fill(rng);
      const std::vector<uint8_t> screen = v.Grab();
      Img dst{};
      const int dw = Width(rng, 400), dh = 1 + int(rng() % 30);
      std::vector<uint8_t> db = RandomImage(rng, v.Planes(), dw, dh, (k & 1) ? 16 : 0, dst);
      // Parts of the screen, some over its right or lower edge.
      Part pt{int(rng() % uint32_t(v.width)), int(rng() % uint32_t(v.height)), Width(rng, v.width),
              1 + int(rng() % 30)};
      if (k % 5 == 0) pt.x = v.width - 1 - int(rng() % 24);
      if (k % 7 == 0) pt.y = v.height - 1 - int(rng() % 8);
      if (k % 4 == 0) pt.x &= ~7;
      int dx = 0, dy = 0;
      RandomCorner(rng, k, dw, dh, dx, dy);
      std::vector<uint8_t> want = db;
      for (int j = 0; j < pt.h && pt.y + j < v.height && dy + j < dh; ++j)
        for (int i = 0; i < pt.w && pt.x + i < v.width && dx + i < dw; ++i)
          dst.SetPixel(want, dx + i, dy + j, v.Pixel(screen, pt.x + i, pt.y + j));
      GetIMGPart(uint16_t(pt.x), uint16_t(pt.y), uint16_t(pt.x + pt.w - 1),
                 uint16_t(pt.y + pt.h - 1), uint16_t(dx), uint16_t(dy), db);
      ASSERT_EQ(v.Grab(), screen);
      ASSERT_EQ(db, want) << "case " << k << ": " << pt.w << "x" << pt.h << " at " << pt.x << ","
                          << pt.y << " to " << dx << "," << dy << " of " << dw << "x" << dh;
    }
  });
}

TEST_P(ImageTransferTest, ImagePartsPutOnTheScreenChangeOnlyTheirPixels) {
  RunIn([](const Video& v, std::mt19937& rng) {
    for (int k = 0; k < 300; ++k) {
      v.Fill(rng);
      Img src{};
      const int sw = Width(rng, v.width), sh = 1 + int(rng() % 40);
      const std::vector<uint8_t> sb = RandomImage(rng, v.Planes(), sw, sh, (k & 1) ? 16 : 0, src);
      const Part pt = RandomPart(rng, k, sw, sh);
      int dx = 0, dy = 0;
      RandomCorner(rng, k, v.width, v.height, dx, dy);
      std::vector<uint8_t> want = v.Grab();
      for (int j = 0; j < pt.h && pt.y + j < sh && dy + j < v.height; ++j)
        for (int i = 0; i < pt.w && pt.x + i < sw && dx + i < v.width; ++i)
          v.SetPixel(want, dx + i, dy + j, src.Pixel(sb, pt.x + i, pt.y + j));
      PutIMGPart(uint16_t(pt.x), uint16_t(pt.y), uint16_t(pt.x + pt.w - 1),
                 uint16_t(pt.y + pt.h - 1), sb, uint16_t(dx), uint16_t(dy));
      ASSERT_EQ(v.Grab(), want) << "case " << k << ": " << pt.w << "x" << pt.h << " at " << pt.x
                                << "," << pt.y << " of " << sw << "x" << sh << " to " << dx << ","
                                << dy;
    }
  });
}

TEST_P(ImageTransferTest, NarrowPartsAtEveryShiftChangeOnlyTheirPixels) {
  // Every shift on each side, for widths around a byte and a stroke, into images of 1 to 9
  // bytes a row: parts one row high or as high as the image, ending at the last byte of the
  // destination (no room after it) or with bytes after it, image to image, screen to image,
  // image to screen and whole images read from and put on the screen at the screen's edges.
  RunIn([](const Video& v, std::mt19937& rng) {
    v.Fill(rng);
    for (int w : {1, 7, 8, 9, 41, 57, 64, 65})
      for (int ss = 0; ss < 8; ++ss)
        for (int ds = 0; ds < 8; ++ds) {
          const int k = w + 8 * ss + ds;
          Img src{}, dst{};
          const int sw = ss + w + int(rng() % 3), sh = 1 + k % 4;
          const int dw = ds + w + (k % 3 == 0 ? 0 : int(rng() % 8)), dh = 1 + (k / 4) % 4;
          const int slack = (k & 1) ? 0 : 9;
          const std::vector<uint8_t> sb = RandomImage(rng, v.Planes(), sw, sh, slack, src);
          std::vector<uint8_t> db = RandomImage(rng, v.Planes(), dw, dh, slack, dst);
          const int h = (k & 2) ? 1 : std::min(sh, dh), sy = sh - h, dy = dh - h;
          SCOPED_TRACE(::testing::Message() << w << " pixels x " << h << " rows, shift " << ss
                                            << " to " << ds << ", " << dst.bpr << "-byte rows");
          // Image to image.
          std::vector<uint8_t> want = db;
          for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
              dst.SetPixel(want, ds + i, dy + j, src.Pixel(sb, ss + i, sy + j));
          CopyIMG(uint16_t(ss), uint16_t(sy), uint16_t(ss + w - 1), uint16_t(sy + h - 1), sb,
                  uint16_t(ds), uint16_t(dy), db);
          ASSERT_EQ(db, want);
          // Screen to image, from the screen's right edge or its last rows.
          const std::vector<uint8_t> screen = v.Grab();
          const int sx = (k & 4) ? v.width - w : 8 * (k % 20) + ss;
          const int y = (k & 8) ? v.height - h : k % 50;
          want = db;
          for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
              dst.SetPixel(want, ds + i, dy + j, v.Pixel(screen, sx + i, y + j));
          GetIMGPart(uint16_t(sx), uint16_t(y), uint16_t(sx + w - 1), uint16_t(y + h - 1),
                     uint16_t(ds), uint16_t(dy), db);
          ASSERT_EQ(db, want);
          ASSERT_TRUE(v.Grab() == screen);
          // Image to screen.
          std::vector<uint8_t> wantScreen = screen;
          for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
              v.SetPixel(wantScreen, sx + i, y + j, src.Pixel(sb, ss + i, sy + j));
          PutIMGPart(uint16_t(ss), uint16_t(sy), uint16_t(ss + w - 1), uint16_t(sy + h - 1), sb,
                     uint16_t(sx), uint16_t(y));
          ASSERT_TRUE(v.Grab() == wantScreen);
          // A whole image of the rectangle read from the screen into a block of its exact size
          // (or with bytes after it), and put back shifted by ds.
          Img fresh{v.Planes(), w, h, (w + 7) / 8};
          std::vector<uint8_t> fb(
              std::size_t(BigImageSize(0, 0, uint16_t(w - 1), uint16_t(h - 1))) +
                  std::size_t(slack),
              0xA5);
          GetBitI(uint16_t(sx), uint16_t(y), uint16_t(sx + w - 1), uint16_t(y + h - 1), fb);
          for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
              ASSERT_EQ(fresh.Pixel(fb, i, j), v.Pixel(wantScreen, sx + i, y + j)) << i << "," << j;
          ASSERT_TRUE(fresh.TailsClear(fb));
          for (int b = 0; b < slack; ++b) ASSERT_EQ(fb[fb.size() - 1 - std::size_t(b)], 0xA5);
          const int px = std::min((sx & ~7) + ds, v.width - w);
          for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
              v.SetPixel(wantScreen, px + i, y + j, fresh.Pixel(fb, i, j));
          Putbiti(uint16_t(px), uint16_t(y), fb, FGNorm);
          ASSERT_TRUE(v.Grab() == wantScreen);
        }
  });
}

}  // namespace
}  // namespace pane
