// CycleIMG, the same part of three image blocks going round in one pass, against a pixel
// model in every adapter's mode (four planes and one), through the driver's slot and through
// the fallback of a driver that leaves the slot empty: a table of edge cases (every shift on
// each side, widths about a byte and a stroke, wide rows, parts ending at the right and lower
// edges of images with no byte after them, parts cut at those edges, one-row and one-column
// parts) and seeded random parts. After each call the three blocks must equal the model byte
// for byte, their bits past the part and the bytes after them included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "ImageModel.h"
#include "SlotModes.h"
#include "graphics/PGIDriver.h"
#include "platform/core/Runtime.h"

namespace pane {
namespace {

using testing_image::Img;
using testing_image::RandomImage;

// One cycle: a part of w x h asked for at (x, y) of a, (bx, by) of b, (cx, cy) of c.
struct Cycle {
  int x, y, w, h, bx, by, cx, cy;
};

// The three blocks and what the cycle must leave in them.
struct Three {
  Img ia, ib, ic;
  std::vector<uint8_t> a, b, c;
};

// Runs the cycle and checks the three blocks against the model; "" or what differs.
std::string RunAndCheck(Three& t, const Cycle& k) {
  const int w = std::min({k.w, t.ia.w - k.x, t.ib.w - k.bx, t.ic.w - k.cx});
  const int h = std::min({k.h, t.ia.h - k.y, t.ib.h - k.by, t.ic.h - k.cy});
  std::vector<uint8_t> wa = t.a, wb = t.b, wc = t.c;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      t.ib.SetPixel(wb, k.bx + i, k.by + j, t.ia.Pixel(t.a, k.x + i, k.y + j));
      t.ic.SetPixel(wc, k.cx + i, k.cy + j, t.ib.Pixel(t.b, k.bx + i, k.by + j));
      t.ia.SetPixel(wa, k.x + i, k.y + j, t.ic.Pixel(t.c, k.cx + i, k.cy + j));
    }
  CycleIMG(uint16_t(k.x), uint16_t(k.y), uint16_t(k.x + k.w - 1), uint16_t(k.y + k.h - 1), t.a,
           uint16_t(k.bx), uint16_t(k.by), t.b, uint16_t(k.cx), uint16_t(k.cy), t.c);
  std::string what;
  if (t.a != wa) what += " first";
  if (t.b != wb) what += " second";
  if (t.c != wc) what += " third";
  if (what.empty()) return what;
  return "differs in the" + what + " image: " + std::to_string(k.w) + "x" + std::to_string(k.h) +
         " at " + std::to_string(k.x) + "," + std::to_string(k.y) + " of " +
         std::to_string(t.ia.w) + "x" + std::to_string(t.ia.h) + ", " + std::to_string(k.bx) +
         "," + std::to_string(k.by) + " of " + std::to_string(t.ib.w) + "x" +
         std::to_string(t.ib.h) + ", " + std::to_string(k.cx) + "," + std::to_string(k.cy) +
         " of " + std::to_string(t.ic.w) + "x" + std::to_string(t.ic.h);
}

class ImageCycleTest : public testing::SlotModeTest {
 protected:
  void RunIn(const std::function<void(int planes)>& body) {
    SlotModeTest::RunIn({drvslot::kCycleIMG}, body);
  }
};

PANE_SLOT_MODES(ImageCycleTest);

TEST_P(ImageCycleTest, EveryShiftOnEachSideAtTheEdgesOfTheImages) {
  // Each width at every shift of each of the three images, in two layouts: the part ending at
  // the right edge and on the last rows of images with no byte after them (no room for a
  // stroke past the part), and the part inside images with columns, rows and bytes to spare.
  // The tight layout asks for a part larger than the images hold now and then: it is cut.
  RunIn([](int planes) {
    std::mt19937 rng(31337);
    const int widths[] = {1, 7, 8, 9, 57, 64, 65, 200, 700};
    for (int w : widths)
      for (int sa = 0; sa < 8; ++sa)
        for (int sb = 0; sb < 8; ++sb)
          for (int sc = 0; sc < 8; ++sc)
            for (int tight = 0; tight < 2; ++tight) {
              const int h = 1 + (sa + sb + sc + w) % 3;
              const int more = tight ? 0 : 9 + int(rng() % 20), rows = tight ? 0 : 2;
              const int slack = tight ? 0 : 16;
              Three t;
              t.a = RandomImage(rng, planes, 8 + sa + w + more, h + rows + 1, slack, t.ia);
              t.b = RandomImage(rng, planes, 16 + sb + w + more, h + rows + 2, slack, t.ib);
              t.c = RandomImage(rng, planes, sc + w + more, h + rows, slack, t.ic);
              const int ask = tight && (sa + sb) % 3 == 0 ? 5 : 0;  // past the edges: cut
              const Cycle k{8 + sa, 1, w + ask, h + ask, 16 + sb, 2, sc, 0};
              const std::string bad = RunAndCheck(t, k);
              ASSERT_TRUE(bad.empty()) << bad;
            }
  });
}

TEST_P(ImageCycleTest, ThirdImageIsThePartWithTheFirstTwoAtOneShift) {
  // The partial stack's case: the first two images hold the part at the same shift and the
  // third is exactly the part, whole bytes wide. Every whole-byte width of a stroke at every
  // shift, short and tall, inside the first two and on their last rows with no byte after
  // them; the third's rows follow one another up to the end of its block or before a slack.
  RunIn([](int planes) {
    std::mt19937 rng(8086);
    for (int w = 8; w <= 64; w += 8)
      for (int s = 0; s < 8; ++s)
        for (int h : {1, 2, 3, 24})
          for (int tight = 0; tight < 2; ++tight) {
            const int x = 64 + 8 * int(rng() % 3) + s, y = tight ? 0 : 1;
            const int more = tight ? 0 : 1 + int(rng() % 30), slack = tight ? 0 : 8;
            Three t;
            t.a = RandomImage(rng, planes, x + w + more, y + h + (tight ? 0 : 2), slack, t.ia);
            t.b = RandomImage(rng, planes, x + w + more + 16, y + h, slack, t.ib);
            t.c = RandomImage(rng, planes, w, h, (h & 1) ? 0 : 3, t.ic);
            const Cycle k{x, y, w, h, x + 16, y, 0, 0};
            const std::string bad = RunAndCheck(t, k);
            ASSERT_TRUE(bad.empty()) << bad;
          }
  });
}

TEST_P(ImageCycleTest, OneRowAndOneColumnParts) {
  RunIn([](int planes) {
    std::mt19937 rng(4242);
    for (int k = 0; k < 300; ++k) {
      const bool row = k & 1;
      Three t;
      t.a = RandomImage(rng, planes, 1 + int(rng() % 300), 1 + int(rng() % 20), (k & 2) ? 8 : 0, t.ia);
      t.b = RandomImage(rng, planes, 1 + int(rng() % 300), 1 + int(rng() % 20), (k & 4) ? 8 : 0, t.ib);
      t.c = RandomImage(rng, planes, 1 + int(rng() % 300), 1 + int(rng() % 20), (k & 8) ? 8 : 0, t.ic);
      const int w = row ? std::min({t.ia.w, t.ib.w, t.ic.w}) : 1;
      const int h = row ? 1 : std::min({t.ia.h, t.ib.h, t.ic.h});
      const Cycle c{int(rng() % uint32_t(t.ia.w - w + 1)), int(rng() % uint32_t(t.ia.h - h + 1)),
                    w,
                    h,
                    int(rng() % uint32_t(t.ib.w - w + 1)),
                    int(rng() % uint32_t(t.ib.h - h + 1)),
                    int(rng() % uint32_t(t.ic.w - w + 1)),
                    int(rng() % uint32_t(t.ic.h - h + 1))};
      const std::string bad = RunAndCheck(t, c);
      ASSERT_TRUE(bad.empty()) << "case " << k << ": " << bad;
    }
  });
}

TEST_P(ImageCycleTest, RandomPartsOfRandomImages) {
  // Mostly narrow parts, some of a few strokes, now and then most of a screen's width; parts
  // inside all three and parts running past the edges of one of them.
  RunIn([](int planes) {
    std::mt19937 rng(2718);
    auto width = [&rng] {
      const int k = int(rng() % 8);
      return k < 5 ? 1 + int(rng() % 40) : k < 7 ? 1 + int(rng() % 160) : 1 + int(rng() % 640);
    };
    for (int k = 0; k < 500; ++k) {
      const int w = width(), h = 1 + int(rng() % 30);
      Three t;
      auto image = [&](Img& img, int& at, int& atY, int slack) {
        const int iw = w + int(rng() % 40), ih = h + int(rng() % 6);
        at = int(rng() % uint32_t(iw - w + 1));
        atY = int(rng() % uint32_t(ih - h + 1));
        return RandomImage(rng, planes, iw, ih, slack, img);
      };
      Cycle c{0, 0, w, h, 0, 0, 0, 0};
      t.a = image(t.ia, c.x, c.y, (k & 1) ? 16 : 0);
      t.b = image(t.ib, c.bx, c.by, (k & 2) ? 16 : 0);
      t.c = image(t.ic, c.cx, c.cy, (k & 4) ? 16 : 0);
      if (k % 5 == 0) c.w += int(rng() % 30), c.h += int(rng() % 4);  // past an edge: cut
      const std::string bad = RunAndCheck(t, c);
      ASSERT_TRUE(bad.empty()) << "case " << k << ": " << bad;
    }
  });
}

TEST_P(ImageCycleTest, ManyPartsInOneCallEachWithItsOwnThird) {
  // CycleIMGParts: parts on a grid of the first two images (so none overlaps another), each
  // with a third image of its own, the partial stack's kind (the part itself, the first two at
  // one shift) mixed with others, some cut at the edges and one past an edge and one with a
  // block shorter than its header, which change nothing.
  RunIn([](int planes) {
    std::mt19937 rng(1701);
    for (int round = 0; round < 20; ++round) {
      Img ia, ib;
      std::vector<uint8_t> a = RandomImage(rng, planes, 200 + int(rng() % 60), 90, 0, ia);
      std::vector<uint8_t> b = RandomImage(rng, planes, 220 + int(rng() % 60), 95, 8, ib);
      const int dx = int(rng() % 20), dy = int(rng() % 5);  // the part's place in b
      std::vector<Img> ics;
      std::vector<std::vector<uint8_t>> cs;
      std::vector<Cycle> ks;
      for (int gy = 0; gy < 3; ++gy)
        for (int gx = 0; gx < 6; ++gx) {
          const int x = gx * 34 + int(rng() % 6), y = gy * 30 + int(rng() % 4);
          const bool piece = rng() % 2;
          const int w = piece ? 8 * (1 + int(rng() % 3)) : 1 + int(rng() % 24);
          const int h = 1 + int(rng() % 26);
          Img ic;
          const int cw = piece ? w : w + int(rng() % 12), ch = piece ? h : h + int(rng() % 3);
          cs.push_back(RandomImage(rng, planes, cw, ch, piece ? 0 : 4, ic));
          ics.push_back(ic);
          ks.push_back({x, y, w + (rng() % 7 == 0 ? 5 : 0), h, x + dx, y + dy,
                        piece ? 0 : int(rng() % uint32_t(cw - w + 1)),
                        piece ? 0 : int(rng() % uint32_t(ch - h + 1))});
        }
      ks[3].cx = ics[3].w;  // past the third's right edge: nothing
      cs[5].resize(std::size_t(6 + planes * ics[5].bpr * ics[5].h - 1));  // short: nothing
      std::vector<uint8_t> wa = a, wb = b;
      std::vector<std::vector<uint8_t>> wcs = cs;
      for (std::size_t i = 0; i < ks.size(); ++i) {
        if (i == 5) continue;
        const Cycle& k = ks[i];
        const Img& ic = ics[i];
        const int w = std::min({k.w, ia.w - k.x, ib.w - k.bx, ic.w - k.cx});
        const int h = std::min({k.h, ia.h - k.y, ib.h - k.by, ic.h - k.cy});
        for (int j = 0; j < h; ++j)
          for (int n = 0; n < w; ++n) {
            ib.SetPixel(wb, k.bx + n, k.by + j, ia.Pixel(a, k.x + n, k.y + j));
            ic.SetPixel(wcs[i], k.cx + n, k.cy + j, ib.Pixel(b, k.bx + n, k.by + j));
            ia.SetPixel(wa, k.x + n, k.y + j, ic.Pixel(cs[i], k.cx + n, k.cy + j));
          }
      }
      std::vector<CyclePart> parts;
      for (std::size_t i = 0; i < ks.size(); ++i) {
        const Cycle& k = ks[i];
        parts.push_back({uint16_t(k.x), uint16_t(k.y), uint16_t(k.x + k.w - 1),
                         uint16_t(k.y + k.h - 1), uint16_t(k.bx), uint16_t(k.by), cs[i],
                         uint16_t(k.cx), uint16_t(k.cy)});
      }
      CycleIMGParts(a, b, parts);
      ASSERT_EQ(a, wa) << "round " << round;
      ASSERT_EQ(b, wb) << "round " << round;
      for (std::size_t i = 0; i < cs.size(); ++i)
        ASSERT_EQ(cs[i], wcs[i]) << "round " << round << ", part " << i;
    }
  });
}

TEST_P(ImageCycleTest, PartsOutsideAnImageOrBadBlocksChangeNothing) {
  RunIn([](int planes) {
    std::mt19937 rng(99);
    Three t;
    t.a = RandomImage(rng, planes, 40, 10, 0, t.ia);
    t.b = RandomImage(rng, planes, 40, 10, 0, t.ib);
    t.c = RandomImage(rng, planes, 20, 5, 0, t.ic);
    const std::vector<uint8_t> a = t.a, b = t.b, c = t.c;
    // A corner past the third image's right edge, then past its lower edge.
    CycleIMG(0, 0, 9, 3, t.a, 0, 0, t.b, 20, 0, t.c);
    CycleIMG(0, 0, 9, 3, t.a, 0, 0, t.b, 0, 5, t.c);
    // A part starting past the first image's edge.
    CycleIMG(40, 0, 45, 3, t.a, 0, 0, t.b, 0, 0, t.c);
    // A block shorter than its header claims.
    std::vector<uint8_t> shortC(t.c.begin(), t.c.end() - 1);
    CycleIMG(0, 0, 9, 3, t.a, 0, 0, t.b, 0, 0, shortC);
    EXPECT_EQ(t.a, a);
    EXPECT_EQ(t.b, b);
    EXPECT_EQ(t.c, c);
    EXPECT_TRUE(std::equal(shortC.begin(), shortC.end(), c.begin()));
  });
}

}  // namespace
}  // namespace pane
