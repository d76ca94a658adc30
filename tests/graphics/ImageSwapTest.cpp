// SwapIMGParts and SwapScreenIMG, parts of two images or an image and the screen exchanged in
// one pass, against a pixel model in every adapter's mode, through the driver's slots and
// through the fallbacks: every shift on each side at widths about a byte and a stroke and
// wide, parts at the edges of images with no byte after them and cut there, the partial
// stack's case (the second image exactly the part), many parts in one call; the screen
// exchanged at every shift with kept rectangles (apart, touching, overlapping, cut at the
// rectangle's edges), and partly off the screen. Every block must equal the model byte for
// byte, bits past the parts and bytes after them included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "ImageModel.h"
#include "SlotModes.h"

namespace pane {
namespace {

using testing_image::Img;
using testing_image::RandomImage;

class ImageSwapTest : public testing::SlotModeTest {
 protected:
  void RunIn(const std::function<void(int planes)>& body) {
    SlotModeTest::RunIn({drvslot::kSwapScreenIMG, drvslot::kSwapIMGParts}, body);
  }
};

PANE_SLOT_MODES(ImageSwapTest);

// A part of w x h asked for at (x, y) of a and at (cx, cy) of c.
struct Part {
  int x, y, w, h, cx, cy;
};

// What exchanging the part leaves in the two blocks (wa, wc start as copies of a and c).
void ModelSwap(const Img& ia, const std::vector<uint8_t>& a, std::vector<uint8_t>& wa,
               const Img& ic, const std::vector<uint8_t>& c, std::vector<uint8_t>& wc,
               const Part& k) {
  const int w = std::min({k.w, ia.w - k.x, ic.w - k.cx});
  const int h = std::min({k.h, ia.h - k.y, ic.h - k.cy});
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      ic.SetPixel(wc, k.cx + i, k.cy + j, ia.Pixel(a, k.x + i, k.y + j));
      ia.SetPixel(wa, k.x + i, k.y + j, ic.Pixel(c, k.cx + i, k.cy + j));
    }
}

SwapPart AsSwapPart(const Part& k, std::vector<uint8_t>& c) {
  return {uint16_t(k.x), uint16_t(k.y), uint16_t(k.x + k.w - 1), uint16_t(k.y + k.h - 1), c,
          uint16_t(k.cx), uint16_t(k.cy)};
}

// One part exchanged and checked; "" or what differs.
std::string SwapAndCheck(int planes, std::mt19937& rng, int aw, int ah, int aslack, int cw,
                         int ch, int cslack, const Part& k) {
  Img ia, ic;
  std::vector<uint8_t> a = RandomImage(rng, planes, aw, ah, aslack, ia);
  std::vector<uint8_t> c = RandomImage(rng, planes, cw, ch, cslack, ic);
  std::vector<uint8_t> wa = a, wc = c;
  ModelSwap(ia, a, wa, ic, c, wc, k);
  const SwapPart p = AsSwapPart(k, c);
  SwapIMGParts(a, {&p, 1});
  if (a == wa && c == wc) return "";
  return std::string(a != wa ? "first " : "") + (c != wc ? "second " : "") + "differs: " +
         std::to_string(k.w) + "x" + std::to_string(k.h) + " at " + std::to_string(k.x) + "," +
         std::to_string(k.y) + " of " + std::to_string(aw) + "x" + std::to_string(ah) + ", " +
         std::to_string(k.cx) + "," + std::to_string(k.cy) + " of " + std::to_string(cw) + "x" +
         std::to_string(ch);
}

TEST_P(ImageSwapTest, PartsAtEveryShiftOnEachSideAtTheEdgesOfTheImages) {
  // Each width at every shift in both images, the part ending at the right edge and on the
  // last rows of blocks with no byte after them, or inside images with room to spare; now and
  // then a part asked for past the edges, which is cut.
  RunIn([](int planes) {
    std::mt19937 rng(5150);
    for (int w : {1, 7, 8, 9, 24, 57, 64, 65, 200})
      for (int sa = 0; sa < 8; ++sa)
        for (int sc = 0; sc < 8; ++sc)
          for (int tight = 0; tight < 2; ++tight) {
            const int h = 1 + (sa + sc + w) % 3;
            const int more = tight ? 0 : 5 + int(rng() % 20), rows = tight ? 0 : 2;
            const int ask = tight && (sa + sc) % 3 == 0 ? 4 : 0;
            const Part k{8 + sa, 1, w + ask, h + ask, sc, 0};
            const std::string bad =
                SwapAndCheck(planes, rng, 8 + sa + w + more, h + 1 + rows, tight ? 0 : 16,
                             sc + w + more, h + rows, tight ? 0 : 16, k);
            ASSERT_TRUE(bad.empty()) << bad;
          }
  });
}

TEST_P(ImageSwapTest, SecondImageIsThePart) {
  // The partial stack's case: every whole-byte width of a stroke at every shift of the first
  // image, short and tall, on the first image's last rows with no byte after them or inside.
  RunIn([](int planes) {
    std::mt19937 rng(1234);
    for (int w = 8; w <= 64; w += 8)
      for (int s = 0; s < 8; ++s)
        for (int h : {1, 2, 3, 24})
          for (int tight = 0; tight < 2; ++tight) {
            const int x = 64 + 8 * int(rng() % 3) + s, y = tight ? 0 : 1;
            const int more = tight ? 0 : 1 + int(rng() % 30);
            const std::string bad = SwapAndCheck(planes, rng, x + w + more, y + h + (tight ? 0 : 2),
                                                 tight ? 0 : 8, w, h, (h & 1) ? 0 : 3,
                                                 {x, y, w, h, 0, 0});
            ASSERT_TRUE(bad.empty()) << bad;
          }
  });
}

TEST_P(ImageSwapTest, ManyPartsInOneCall) {
  // Parts on a grid of one image, each with a second image of its own: the part itself or a
  // larger image; one past the second's right edge and one with a block shorter than its
  // header, which change nothing.
  RunIn([](int planes) {
    std::mt19937 rng(777);
    for (int round = 0; round < 10; ++round) {
      Img ia;
      std::vector<uint8_t> a = RandomImage(rng, planes, 220 + int(rng() % 40), 100, 0, ia);
      std::vector<Img> ics;
      std::vector<std::vector<uint8_t>> cs;
      std::vector<Part> ks;
      for (int gy = 0; gy < 3; ++gy)
        for (int gx = 0; gx < 6; ++gx) {
          const bool piece = rng() % 2;
          const int w = piece ? 8 * (1 + int(rng() % 3)) : 1 + int(rng() % 30);
          const int h = 1 + int(rng() % 28);
          const int cw = piece ? w : w + int(rng() % 12), ch = piece ? h : h + int(rng() % 3);
          Img ic;
          cs.push_back(RandomImage(rng, planes, cw, ch, piece ? 0 : 4, ic));
          ics.push_back(ic);
          ks.push_back({gx * 36 + int(rng() % 6), gy * 32 + int(rng() % 4),
                        w + (rng() % 7 == 0 ? 5 : 0), h,
                        piece ? 0 : int(rng() % uint32_t(cw - w + 1)),
                        piece ? 0 : int(rng() % uint32_t(ch - h + 1))});
        }
      ks[3].cx = ics[3].w;  // past the second's right edge: nothing
      cs[5].resize(std::size_t(6 + planes * ics[5].bpr * ics[5].h - 1));  // short: nothing
      std::vector<uint8_t> wa = a;
      std::vector<std::vector<uint8_t>> wcs = cs;
      for (std::size_t i = 0; i < ks.size(); ++i)
        if (i != 5) ModelSwap(ia, a, wa, ics[i], cs[i], wcs[i], ks[i]);
      std::vector<SwapPart> parts;
      for (std::size_t i = 0; i < ks.size(); ++i) parts.push_back(AsSwapPart(ks[i], cs[i]));
      SwapIMGParts(a, parts);
      ASSERT_EQ(a, wa) << "round " << round;
      for (std::size_t i = 0; i < cs.size(); ++i)
        ASSERT_EQ(cs[i], wcs[i]) << "round " << round << ", part " << i;
    }
  });
}

// The screen's pixels as an image of its own size (one pixel each, for the model).
std::vector<int> ScreenPixels(int w, int h) {
  std::vector<int> v(std::size_t(w) * std::size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) v[std::size_t(y) * std::size_t(w) + std::size_t(x)] = testing::PixelAt(x, y);
  return v;
}

TEST_P(ImageSwapTest, ScreenExchangedButUnderTheKeptRectangles) {
  // Rectangles at every shift, some running off the right and lower edges of the screen, with
  // kept rectangles apart, touching, overlapping and running past the image's edges. Outside
  // the kept rectangles the screen takes the image's pixels and the image the screen's; under
  // them and off the screen both stay; nothing outside the rectangle changes on the screen.
  RunIn([](int planes) {
    std::mt19937 rng(4711);
    const int sw = ActivePaneMode.Maxx() + 1, sh = ActivePaneMode.Maxy() + 1;
    Img noise;
    std::vector<uint8_t> background = RandomImage(rng, planes, sw, sh, 0, noise);
    for (int round = 0; round < 24; ++round) {
      Putbiti(0, 0, background, FGNorm);
      const int s = round % 8;
      const bool off = round % 3 == 2;
      const int w = 1 + int(rng() % 200), h = 1 + int(rng() % 60);
      const int x = off ? sw - w / 2 - 1 : 8 * int(rng() % 40) + s;
      const int y = off ? sh - h / 2 - 1 : int(rng() % uint32_t(sh - h));
      Img ii;
      std::vector<uint8_t> img = RandomImage(rng, planes, w, h, (round & 1) ? 8 : 0, ii);
      std::vector<ImagePart> keep;
      const int n = int(rng() % 12);
      for (int i = 0; i < n; ++i) {
        const int kx = int(rng() % uint32_t(w)), ky = int(rng() % uint32_t(h));
        keep.push_back({uint16_t(kx), uint16_t(ky), uint16_t(kx + int(rng() % 40)),
                        uint16_t(ky + int(rng() % 20))});
      }
      auto kept = [&](int i, int j) {
        for (const ImagePart& k : keep)
          if (i >= k.x && i <= k.x1 && j >= k.y && j <= k.y1) return true;
        return false;
      };
      const std::vector<int> before = ScreenPixels(sw, sh);
      std::vector<uint8_t> want = img;
      std::vector<int> wantScreen = before;
      for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
          if (x + i >= sw || y + j >= sh || kept(i, j)) continue;
          const std::size_t at = std::size_t(y + j) * std::size_t(sw) + std::size_t(x + i);
          ii.SetPixel(want, i, j, before[at]);
          wantScreen[at] = ii.Pixel(img, i, j);
        }
      SwapScreenIMG(uint16_t(x), uint16_t(y), img, keep);
      ASSERT_EQ(img, want) << "round " << round << ": " << w << "x" << h << " at " << x << "," << y;
      ASSERT_EQ(ScreenPixels(sw, sh), wantScreen)
          << "round " << round << ": " << w << "x" << h << " at " << x << "," << y;
    }
  });
}

}  // namespace
}  // namespace pane
