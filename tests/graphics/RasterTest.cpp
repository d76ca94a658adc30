// The drawing primitives: XOR outlines, image blocks and their put modes, the pattern bar's
// fallback against the driver's own, scrolls and page copies, pictures, the mouse cursor,
// write modes and line patterns, the glyph slot, and coordinates far outside the screen.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include "GraphicsFixture.h"
#include "graphics/PGIDriver.h"
#include "platform/core/Runtime.h"

namespace pane {
namespace {

using testing::GraphicsTest;
using testing::PixelAt;
using testing::Pixels;
using testing::RegisterCarriedDrivers;
using testing::ScreenHash;

// Fills the active page with pseudo-random pixels, straight into video memory.
void Scramble(uint32_t seed) {
  // The generator is a xorshift on 32 bits. A state of 0 would stay 0 and fill the screen with
  // zeros, so the + 1 gives seed 0 a usable state. The same seed in the same mode repeats the same
  // picture, and several tests rely on this: they call Scramble again to get their starting screen
  // back.
  const VideoModeInfo& m = CurrentVideoMode();
  uint32_t s = seed * 2654435761u + 1;
  auto next = [&] {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    // Bits 8 to 15 of the state become the next byte.
    return uint8_t(s >> 8);
  };
  // Each plane gets its own random bytes, so the colours mix all four bits. The fill runs from
  // offset 0 for bytesPerRow * height bytes; in the 640x350 mode that is 80 * 350 = 28000, which
  // stops short of the second page at 0x8000.
  if (m.layout == VideoLayout::Planar) {
    for (int p = 0; p < 4; ++p)
      for (uint32_t i = 0; i < uint32_t(m.bytesPerRow) * m.height; ++i) VgaPlane(p)[i] = next();
    return;
  }
  // The rows of the two-colour modes don't lie one behind the other in memory (on the CGA, row 1
  // starts at 0x2000), so each row's start is asked for and only the bytes within a row are
  // counted up.
  for (uint16_t y = 0; y < m.height; ++y) {
    const uint32_t row = uint32_t(MonoRowOffset(y, 0));
    for (uint32_t b = 0; b < m.bytesPerRow; ++b) MonoWriteByte(row + b, next());
  }
}

// Reads a screen rectangle into a block of exactly the size BigImageSize reports. Both corners
// belong to the rectangle: (5,5)-(41,25) is 37 x 21 pixels. The tests on truncated blocks depend
// on there being no spare byte.
std::vector<uint8_t> Image(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1) {
  std::vector<uint8_t> img(std::size_t(BigImageSize(x, y, x1, y1)));
  GetBitI(x, y, x1, y1, img);
  return img;
}

// Runs one test body in several video modes, with the mode's name as the parameter. The adapter is
// chosen in the constructor, so no Remake() is needed as it is in tests that change config in
// their body. EGA and VGA names keep the fixture's default adapter.
class ModeTest : public GraphicsTest, public ::testing::WithParamInterface<const char*> {
 protected:
  ModeTest() {
    const std::string m = GetParam();
    if (m.rfind("CGA", 0) == 0) config.adapter = AdapterKind::CGA;
    if (m.rfind("HERC", 0) == 0) config.adapter = AdapterKind::Hercules;
  }
  // The mode is entered inside RunGfx and before the body, so the body finds ActivePaneMode set
  // and the screen switched.
  void RunIn(const std::function<void()>& body) {
    RunGfx([&] {
      Enter(GetParam());
      body();
    });
  }
};

// Two planar modes of different height and the two interleaved two-colour layouts, so the shared
// tests pass through both branches of Scramble.
INSTANTIATE_TEST_SUITE_P(Modes, ModeTest,
                         ::testing::Values("EGA640x350x16", "VGA640x480x16", "CGA640x200x2",
                                           "HERC720x348x2"));

// XOR is its own inverse, so a second identical box must give back the same screen hash. The boxes
// include the degenerate shapes: one column, one row, a single point, and one reaching row 199,
// the last of the CGA mode.
TEST_P(ModeTest, XORBoxTwiceRestoresTheScreen) {
  RunIn([] {
    Scramble(1);
    const uint64_t before = ScreenHash();
    const struct {
      uint16_t x, y, x1, y1;
    } boxes[] = {
        {10, 10, 100, 50}, {3, 5, 3, 40}, {7, 9, 60, 9}, {20, 20, 20, 20}, {0, 0, 199, 199}};
    for (const auto& b : boxes) {
      XORBox(b.x, b.y, b.x1, b.y1, 15);
      // This check matters for the thin shapes: if two coinciding edges were both drawn, they
      // would cancel, nothing would show, and the restore check below would still pass.
      EXPECT_NE(ScreenHash(), before);
      XORBox(b.x, b.y, b.x1, b.y1, 15);
      EXPECT_EQ(ScreenHash(), before);
    }
    // XORBox has to change the write mode to draw. If it left FGXor behind, later drawing would
    // combine with the screen instead of replacing it.
    EXPECT_EQ(ActivePaneMode.RmwBits(), FGNorm);  // put back
  });
}

TEST_P(ModeTest, FastRectDrawsEachOutlinePixelOnce) {
  RunIn([] {
    // On a cleared background an XORed pixel shows the colour itself, so lit pixels can be
    // counted. A pixel hit twice would be 0 again and missing from the count.
    FastBar(0, 0, 300, 150, 0);
    XORBox(10, 20, 30, 25, 15);
    const std::vector<int> px = Pixels(0, 0, 40, 30);
    // Colour 15 is cut to the bits the mode has, so it reads back as 15 in sixteen colours and as
    // 1 in two.
    const int lit = int(std::count(px.begin(), px.end(), int(ActivePaneMode.MaxColor())));
    // The box is 21 wide and 6 high. Two rows and two columns make 2 * (21 + 6) = 54, less the
    // four corners they share: 50 pixels, each drawn once.
    EXPECT_EQ(lit, 2 * (21 + 6) - 4);
    EXPECT_EQ(PixelAt(10, 20), int(ActivePaneMode.MaxColor()));
    EXPECT_EQ(PixelAt(30, 25), int(ActivePaneMode.MaxColor()));
    EXPECT_EQ(PixelAt(11, 21), 0);
    XORBox(50, 20, 50, 29, 15);  // one column
    // The sum reaches twice the maximum only when both ends of the column are lit; left and right
    // edge coincide here and must not cancel each other.
    EXPECT_EQ(PixelAt(50, 20) + PixelAt(50, 29), 2 * int(ActivePaneMode.MaxColor()));
  });
}

TEST_P(ModeTest, PutbitiWithFGNotInvertsAndTwiceRestores) {
  RunIn([] {
    Scramble(2);
    const uint16_t x = 13, y = 7, x1 = 250, y1 = 90;
    // Pixels returns the rectangle row by row, both corners included, so this one has 261 columns
    // and 101 rows. It is wider than the image on purpose, to catch writes beyond the edges.
    const std::vector<int> orig = Pixels(0, 0, 260, 100);
    const std::vector<uint8_t> img = Image(x, y, x1, y1);
    // The image equals what is already on the screen, so putting it inverted turns each pixel into
    // its complement.
    Putbiti(x, y, img, FGNot);
    const std::vector<int> inv = Pixels(0, 0, 260, 100);
    const int maxc = ActivePaneMode.MaxColor();
    for (int j = 0; j <= 100; ++j)
      for (int i = 0; i <= 260; ++i) {
        const int k = j * 261 + i;
        const bool inside = i >= x && i <= x1 && j >= y && j <= y1;
        // The complement is cut to the mode's colour bits: in sixteen colours 5 becomes 10, in two
        // colours 0 becomes 1. Pixels outside the rectangle must be unchanged, although columns 13
        // and 250 lie inside bytes shared with their neighbours.
        ASSERT_EQ(inv[std::size_t(k)],
                  inside ? (~orig[std::size_t(k)] & maxc) : orig[std::size_t(k)])
            << i << "," << j;
      }
    // The image is read afresh from the inverted screen; inverting that a second time gives the
    // original pixels.
    Putbiti(x, y, Image(x, y, x1, y1), FGNot);
    EXPECT_EQ(Pixels(0, 0, 260, 100), orig);
  });
}

TEST_P(ModeTest, PutModesCombineTheImageWithTheScreen) {
  RunIn([] {
    const int maxc = ActivePaneMode.MaxColor();
    // Each put mode is paired with the per-pixel formula it must match. FGNot combines with
    // another mode by inverting the image first: with screen 6 and image 5, FGXor | FGNot gives 6
    // ^ 10 = 12 after the cut to four bits.
    const struct {
      uint16_t mode;
      int (*op)(int dst, int src);
    } modes[] = {{FGNorm, [](int, int s) { return s; }},
                 {FGAnd, [](int d, int s) { return d & s; }},
                 {FGOr, [](int d, int s) { return d | s; }},
                 {FGXor, [](int d, int s) { return d ^ s; }},
                 {FGXor | FGNot, [](int d, int s) { return d ^ ~s; }}};
    for (const auto& m : modes) {
      SCOPED_TRACE(m.mode);
      // A fresh copy of the same picture for each mode, so no result depends on the mode tried
      // before.
      Scramble(3);
      const std::vector<uint8_t> img = Image(5, 5, 41, 25);  // 37 x 21
      const std::vector<int> src = Pixels(5, 5, 41, 25);
      // The old target pixels are read before the put because the formulas need them. Source
      // columns 5 to 41 and target columns 103 to 139 don't overlap, and they begin at different
      // bits of a byte, so the image has to be shifted.
      const std::vector<int> dst = Pixels(103, 40, 139, 60);  // 3 pixels off the byte grid
      Putbiti(103, 40, img, m.mode);
      std::vector<int> want(src.size());
      // The cut to maxc removes the high bits that ~ sets in an int.
      for (std::size_t k = 0; k < src.size(); ++k) want[k] = m.op(dst[k], src[k]) & maxc;
      EXPECT_EQ(Pixels(103, 40, 139, 60), want);
    }
  });
}

TEST_P(ModeTest, ExtractAndOverlayMoveImagePartsInImageCoordinates) {
  RunIn([] {
    Scramble(4);
    const std::vector<uint8_t> whole = Image(30, 20, 130, 80);
    // A part in the image's own coordinates equals the screen's part.
    std::vector<uint8_t> part(std::size_t(BigImageSize(11, 5, 47, 33)));
    ExtractIMG(11, 5, 47, 33, part, whole);
    // The part starts at (11,5) in an image taken at (30,20), which is (41,25) on the screen; its
    // far corner (47,33) is (77,53). The whole blocks are compared, so the header must match as
    // well as the pixels.
    EXPECT_EQ(part, Image(41, 25, 77, 53));
    // Overlaid into a blank image of the whole and put back, the part lands where it was.
    FastBar(200, 100, 300, 160, 0);
    // Taken from a cleared area of 101 x 61 pixels, the same size as the whole, so the overlay
    // coordinates mean the same in both images.
    std::vector<uint8_t> blank = Image(200, 100, 300, 160);
    OverlayIMG(11, 5, part, blank);
    Putbiti(200, 100, blank, FGNorm);
    // The blank image goes to (200,100), so the part appears at 200 + 11 = 211 and 100 + 5 = 105.
    // The two checks after this look one column to the left and right of it, where the blank must
    // have stayed 0.
    EXPECT_EQ(Pixels(211, 105, 247, 133), Pixels(41, 25, 77, 53));
    EXPECT_EQ(PixelAt(210, 105), 0);
    EXPECT_EQ(PixelAt(248, 133), 0);
  });
}

TEST_P(ModeTest, ImageBlocksAreNeverReadOrWrittenPastTheirBytes) {
  RunIn([] {
    Scramble(5);
    const uint64_t before = ScreenHash();
    const std::size_t size = std::size_t(BigImageSize(8, 8, 100, 60));
    // The filler 0xAA shows any write: a block that is too short has to be refused as a whole, not
    // filled as far as it goes.
    std::vector<uint8_t> tight(size - 1, 0xAA);
    GetBitI(8, 8, 100, 60, tight);  // one byte short: nothing is written
    EXPECT_TRUE(std::all_of(tight.begin(), tight.end(), [](uint8_t b) { return b == 0xAA; }));
    std::vector<uint8_t> img = Image(8, 8, 100, 60);
    // The span ends one byte before the image does. Nothing at all may be drawn, so the screen
    // hash stays the same.
    Putbiti(40, 40, std::span<const uint8_t>(img).first(img.size() - 1), FGXor);  // truncated
    EXPECT_EQ(ScreenHash(), before);
    // A header that claims more than the block holds.
    img[0] = 0xFF;
    img[1] = 0x7F;
    Putbiti(40, 40, img, FGXor);
    EXPECT_EQ(ScreenHash(), before);
    // The vector starts out as zeros, so any copied byte that isn't 0 would show. The block has
    // room for 10 x 10 pixels, the request is for 501 x 501.
    std::vector<uint8_t> small(std::size_t(BigImageSize(0, 0, 9, 9)));
    ExtractIMG(0, 0, 500, 500, small, Image(8, 8, 100, 60));  // dst too small: untouched
    EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](uint8_t b) { return b == 0; }));
  });
}

TEST_P(ModeTest, ImagesPutAtTheScreensEdgeAreCut) {
  RunIn([] {
    Scramble(6);
    const int w = ActivePaneMode.Maxx() + 1, h = ActivePaneMode.Maxy() + 1;
    const std::vector<uint8_t> img = Image(0, 0, 99, 99);
    // Of the 100 x 100 image only 30 columns and 20 rows fit. The source corner compared below
    // lies in rows 0 to 19, which the put doesn't reach even on the 200-row screen.
    Putbiti(uint16_t(w - 30), uint16_t(h - 20), img, FGNorm);
    EXPECT_EQ(Pixels(w - 30, h - 20, w - 1, h - 1), Pixels(0, 0, 29, 19));
    // A start outside the screen leaves nothing to draw. The bar after it begins on the screen and
    // is cut at the last column and row, whose shared corner must be lit.
    Putbiti(60000, 60000, img, FGNorm);
    FastBar(uint16_t(w - 5), uint16_t(h - 5), 65535, 65535, 15);
    EXPECT_EQ(PixelAt(w - 1, h - 1), int(ActivePaneMode.MaxColor()));
  });
}

// A block takes 6 header bytes plus planes * bytes per row * rows. For the full VGA screen that is
// 6 + 4 * 80 * 480 = 153606, more than 16 bits hold, so the size must not be kept in a word.
TEST_F(GraphicsTest, ImageBlockSizesFollowThePlanesAndRows) {
  RunGfx([] {
    RegisterCarriedDrivers();
    ASSERT_EQ(SetGraphicMode("VGA640x480x16", ""), grOk);
    EXPECT_EQ(BigImageSize(0, 0, 639, 479), 153606);
    // Columns 3 to 15 are 13 pixels and need two bytes. The size depends on the width alone, not
    // on where the rectangle lies within its bytes.
    EXPECT_EQ(BigImageSize(3, 0, 15, 0), 6 + 4 * 2);
    ASSERT_EQ(SetGraphicMode("CGA640x200x2", ""), grOk);
    EXPECT_EQ(BigImageSize(0, 0, 639, 199), 16006);
    ASSERT_EQ(SetGraphicMode("HERC720x348x2", ""), grOk);
    EXPECT_EQ(BigImageSize(0, 0, 719, 347), 6 + 90 * 348);
    FastGrphInit();
    EXPECT_EQ(BigImageSize(0, 0, 10, 10), 0);  // no driver: the empty slot's 0
  });
}

TEST_F(GraphicsTest, ImageBlocksHoldHeightBytesPerRowLastMaskThenPlanesFromTheHighest) {
  // Two single pixels in a 13 x 2 image fix the layout: each sets one bit in one plane, so its
  // place in the block shows the order of planes, rows and bytes.
  RunGfx([] {
    Enter("VGA640x480x16");
    Putpixs(3, 0, 8);                               // plane 3 only
    Putpixs(12, 1, 1);                              // plane 0 only, in the last column
    std::vector<uint8_t> img = Image(0, 0, 12, 1);  // 13 x 2: two bytes a row
    ASSERT_EQ(img.size(), 6u + 4 * 2 * 2);
    // Height 2 and 2 bytes per row as words with the low byte first, then the mask of the last
    // byte: 13 pixels leave 5 for the second byte, whose top five bits are 0xF8. The sixth header
    // byte is not checked.
    EXPECT_EQ(std::vector<uint8_t>(img.begin(), img.begin() + 5),
              (std::vector<uint8_t>{2, 0, 2, 0, 0xF8}));
    const std::vector<uint8_t> planes(img.begin() + 6, img.end());
    // Pixel 3 is bit 0x80 >> 3 = 0x10 and comes first, as plane 3 leads. Pixel 12 is bit 4 of the
    // second byte, 0x08; being in row 1 of plane 0, it is the very last byte.
    EXPECT_EQ(planes, (std::vector<uint8_t>{0x10, 0, 0, 0, 0, 0, 0, 0,     // plane 3, plane 2
                                            0, 0, 0, 0, 0, 0, 0, 0x08}));  // plane 1, plane 0
    // With a single plane the same layout has one block of rows: pixel (3,1) is the first byte of
    // the second row.
    Enter("CGA640x200x2");
    Putpixs(3, 1, 1);
    img = Image(0, 0, 12, 1);
    ASSERT_EQ(img.size(), 6u + 2 * 2);
    EXPECT_EQ(std::vector<uint8_t>(img.begin(), img.begin() + 5),
              (std::vector<uint8_t>{2, 0, 2, 0, 0xF8}));
    EXPECT_EQ(std::vector<uint8_t>(img.begin() + 6, img.end()),
              (std::vector<uint8_t>{0, 0, 0x10, 0}));
  });
}

// A copy of a carried driver with some slots left empty, registered under the same mode
// names so that it is found first.
void RegisterWithout(const DriverFamily& family, std::initializer_list<uint16_t> empty,
                     const std::vector<ModeSpec>& modes) {
  // The mask has one bit per operation slot. Clearing a bit makes BuildDriverImage leave that slot
  // empty, and the unit must then fall back on its own drawing.
  uint32_t filled = FilledSlots(family);
  for (uint16_t s : empty) filled &= ~(1u << s);
  const std::vector<uint8_t> img =
      BuildDriverImage("test driver", "EMPTYSLT", family.id, modes, filled);
  // The 32 spare bytes give registration room to move the image up to a 16-byte boundary. The
  // block isn't freed, since the registered driver goes on living in it.
  auto* block = static_cast<uint8_t*>(GetMem(uint32_t(img.size()) + 32));
  std::memcpy(block, img.data(), img.size());
  ASSERT_EQ(RegisterPGIDriver(FarOf(block)), grOk);
}

// Makes a registered mode the active one without switching the screen.
void Use(VideoInfoPtr m) {
  // Two records may share one mode name, and a search by name would find only the newer. This sets
  // the two variables that a selection sets: the record, and the driver's entry address, which is
  // the driver's start plus the first word of its operation table.
  ActivePaneMode = m;
  driverentry =
      FarPtr::FromLinear(m.DriverAddr().Linear() + Mem().ReadW(m.DriverJumpTable().Linear()));
}

// One bar, corners included, and the write mode it is drawn in.
struct BarCase {
  uint16_t x, y, x1, y1;
  uint16_t rmw;
};

TEST_P(ModeTest, BarFallbacksDrawWhatTheDriverDraws) {
  // The sizes pick out the special cases: a bar within two bytes, a single row, 7 and 8 rows (just
  // under and exactly one pattern height), one whole byte, and a large bar with both edges inside
  // a byte. The last two use other write modes.
  const BarCase cases[] = {{5, 3, 9, 60, FGNorm},     {13, 7, 200, 7, FGNorm},
                           {13, 7, 200, 13, FGNorm},  {13, 7, 200, 14, FGNorm},
                           {0, 0, 7, 0, FGNorm},      {21, 17, 301, 150, FGNorm},
                           {21, 17, 301, 150, FGXor}, {2, 9, 10, 50, FGOr}};
  // The eight rows all differ, and several are lopsided, so a pattern shifted by a row or mirrored
  // within a byte changes the hash.
  const FillPatternType pattern = {0x81, 0x42, 0x24, 0x18, 0xF0, 0x0F, 0xAA, 0x55};
  RunIn([&] {
    const std::string mode = GetParam();
    const VideoInfoPtr carried = ActivePaneMode;
    const uint16_t w = uint16_t(carried.Maxx() + 1), h = uint16_t(carried.Maxy() + 1);
    // The test driver describes the same screen as the carried one, so both draw on identical
    // geometry and their results can be compared by hash.
    const ModeSpec desc{GetParam(),
                        carried.ModeNumber(),
                        w,
                        h,
                        8,
                        8,
                        uint16_t(carried.MaxColor() + 1),
                        carried.MaxPages(),
                        carried.ScreenSeg(),
                        carried.BytesPerLine(),
                        10000};
    const DriverFamily& family = carried.MaxColor() == 15 ? GREVGA16Family()
                                 : mode == "CGA640x200x2" ? GRCGABWFamily()
                                                          : GRHERCBWFamily();
    RegisterWithout(family, {drvslot::kFastPatternBar, drvslot::kFastBar}, {desc});
    // The mode name now exists twice; the later registration is found first, which the ASSERT_NE
    // below confirms. Without that check the carried driver might be compared with itself.
    ASSERT_EQ(SetGraphicMode(mode, ""), grOk);
    const VideoInfoPtr patched = ActivePaneMode;
    ASSERT_NE(patched, carried);
    GraphDefaults();
    for (const BarCase& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << "-" << c.x1 << "," << c.y1);
      uint64_t hash[2][2];
      int k = 0;
      // Both drivers start from the same scrambled screen and draw the same two bars. The first
      // pass runs the fallbacks, the second the driver's own routines.
      for (VideoInfoPtr m : {patched, carried}) {
        Use(m);
        Scramble(7);
        // The write mode is kept in the mode record, so it is set on the record in use and put
        // back on the same one before the other takes its turn.
        m.SetRmwBits(c.rmw);
        FastPatternBar(c.x, c.y, c.x1, c.y1, 9, pattern);
        hash[k][0] = ScreenHash();
        // Drawn over the pattern bar, three columns further in and two rows lower, so the second
        // hash covers both bars together.
        FastBar(uint16_t(c.x + 3), c.y, c.x1, uint16_t(c.y1 + 2), 10);
        m.SetRmwBits(FGNorm);
        hash[k++][1] = ScreenHash();
      }
      EXPECT_EQ(hash[0][0], hash[1][0]);
      EXPECT_EQ(hash[0][1], hash[1][1]);     // FastBar without its slot: one line per row
      EXPECT_EQ(patched.transparency(), 0);  // put back
      EXPECT_EQ(patched.PaneFillMask(), 255);
    }
  });
}

TEST_F(GraphicsTest, ThePatternBarIsAnchoredToTheScreen) {
  RunGfx([] {
    Enter("VGA640x480x16");
    const FillPatternType pattern = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
    FastPatternBar(3, 5, 40, 30, 12, pattern);
    for (int y = 5; y <= 30; ++y)
      for (int x = 3; x <= 40; ++x)
        ASSERT_EQ(PixelAt(x, y), (pattern[y % 8] & (0x80 >> (x % 8))) ? 12 : 0) << x << "," << y;
  });
}

TEST_F(GraphicsTest, FastBarOutsideFGNormDrawsRowsInTheWriteMode) {
  RunGfx([] {
    Enter("VGA640x480x16");
    Scramble(8);
    const std::vector<int> before = Pixels(0, 0, 100, 60);
    ActivePaneMode.SetPaneFillMask(0x0F);  // the fallback draws solid rows whatever the pattern
    ActivePaneMode.SetRmwBits(FGOr);
    // Outside FGNorm, colour 1 is ORed onto the scrambled pixels: a 6 becomes 7, a 7 stays 7.
    FastBar(10, 10, 90, 50, 1);
    const std::vector<int> ored = Pixels(0, 0, 100, 60);
    for (int y = 0; y <= 60; ++y)
      for (int x = 0; x <= 100; ++x) {
        const std::size_t k = std::size_t(y * 101 + x);
        const bool inside = x >= 10 && x <= 90 && y >= 10 && y <= 50;
        ASSERT_EQ(ored[k], inside ? before[k] | 1 : before[k]);
      }
    // The fallback needs a full mask for solid rows, so it has to replace the caller's 0x0F and
    // put it back afterwards.
    EXPECT_EQ(ActivePaneMode.PaneFillMask(), 0x0F);
    ActivePaneMode.SetRmwBits(FGXor);
    // Two equal XOR bars cancel, which leaves the ORed picture as the expected result.
    FastBar(10, 10, 90, 50, 6);
    FastBar(10, 10, 90, 50, 6);
    ActivePaneMode.SetRmwBits(FGNorm);
    EXPECT_EQ(Pixels(0, 0, 100, 60), ored);
  });
}

TEST_F(GraphicsTest, LinesFollowTheWriteModeAndTheAnchoredLinePattern) {
  RunGfx([] {
    Enter("VGA640x480x16");
    FastBar(0, 0, 200, 50, 6);  // 0110
    // On background 6 with colour 9 the expected results are 9, 0, 15 and 15. The two values share
    // no bits, so OR and XOR agree here.
    const struct {
      uint16_t rmw;
      int want;
    } modes[] = {{FGNorm, 9}, {FGAnd, 6 & 9}, {FGOr, 6 | 9}, {FGXor, 6 ^ 9}};
    uint16_t y = 1;
    for (const auto& m : modes) {
      ActivePaneMode.SetRmwBits(m.rmw);
      FastLine(5, y, 100, y, 9);
      EXPECT_EQ(PixelAt(5, y), m.want) << m.rmw;
      EXPECT_EQ(PixelAt(100, y), m.want) << m.rmw;
      // The line includes its end column 100 and stops there.
      EXPECT_EQ(PixelAt(101, y), 6);
      y += 2;
    }
    ActivePaneMode.SetRmwBits(FGNorm);
    ActivePaneMode.SetPaneFillMask(204);  // 11001100, bit 7 at x mod 8 = 0
    // The pattern is anchored to the screen: the line starts at column 3, where 3 mod 8 selects a
    // 0 bit, so its first pixel is a gap and column 4 is the first one drawn.
    FastLine(3, 20, 60, 20, 12);
    for (int x = 3; x <= 60; ++x) EXPECT_EQ(PixelAt(x, 20), (x % 4) < 2 ? 12 : 6) << x;
    ActivePaneMode.Settransparency(255);  // the gaps drawn in colour 0
    FastLine(3, 22, 60, 22, 12);
    for (int x = 3; x <= 60; ++x) EXPECT_EQ(PixelAt(x, 22), (x % 4) < 2 ? 12 : 0) << x;
    ActivePaneMode.Settransparency(0);
    FastLine(40, 30, 40, 45, 12);  // vertical: the pattern runs along y
    // The pattern position is now y mod 8. The line starts at row 30, bit 6 of the run, which is a
    // gap; rows 32 and 33 are drawn.
    for (int yy = 30; yy <= 45; ++yy) EXPECT_EQ(PixelAt(40, yy), (yy % 4) < 2 ? 12 : 6) << yy;
    ActivePaneMode.SetPaneFillMask(255);
    // The line runs from right to left, and both end points must still be hit exactly.
    FastLine(150, 10, 110, 30, 2);  // any direction, both ends
    EXPECT_EQ(PixelAt(150, 10), 2);
    EXPECT_EQ(PixelAt(110, 30), 2);
  });
}

// Vertical lines and solid bars come out as their pixels drawn one at a time with Putpixs:
// lines in every write mode, with line patterns and transparent gaps, in every column phase
// and over the screen's bottom edge; bars at every byte phase of both edges, one byte wide and
// wider, and cut at the screen's right and bottom edges.
TEST_P(ModeTest, ColumnsAndBarsDrawAsTheirPixelsOneByOne) {
  RunIn([] {
    const VideoInfoPtr m = ActivePaneMode;
    m.Setclipped(false);
    const uint16_t maxx = m.Maxx(), maxy = m.Maxy();
    const uint16_t ink = m.MaxColor() >= 15 ? 11 : 7;
    struct Column {
      uint16_t x, y, y1, rmw;
      uint8_t pat, transp;
    };
    std::vector<Column> columns;
    const uint16_t modes[] = {FGNorm, FGAnd, FGOr, FGXor};
    const uint8_t pats[][2] = {{0xFF, 0x00}, {0xCC, 0x00}, {0x5A, 0xFF}, {0x81, 0x3C}};
    for (uint16_t i = 0; i < 16; ++i)
      columns.push_back({uint16_t(40 + 9 * i), uint16_t(3 + i), uint16_t(60 + 5 * i), modes[i % 4],
                         pats[(i / 4) % 4][0], pats[(i / 4) % 4][1]});
    columns.push_back({maxx, uint16_t(maxy - 20), uint16_t(maxy + 30), FGNorm, 0xFF, 0});
    columns.push_back({0, uint16_t(maxy - 9), maxy, FGXor, 0xF0, 0x0F});
    for (const Column& c : columns) {
      SCOPED_TRACE(::testing::Message() << "column " << c.x << " " << c.y << "-" << c.y1 << " rmw "
                                        << c.rmw << " pattern " << int(c.pat));
      uint64_t hash[2];
      for (int k = 0; k < 2; ++k) {
        Scramble(11);
        m.SetRmwBits(c.rmw);
        m.SetPaneFillMask(c.pat);
        m.Settransparency(c.transp);
        if (k == 0) {
          FastLine(c.x, c.y1, c.x, c.y, ink);
        } else {
          for (int y = c.y; y <= std::min<int>(c.y1, maxy); ++y) {
            const uint8_t bit = uint8_t(0x80 >> (y & 7));
            if (c.pat & bit)
              Putpixs(c.x, uint16_t(y), ink);
            else if (c.transp & bit)
              Putpixs(c.x, uint16_t(y), 0);
          }
        }
        m.SetRmwBits(FGNorm);
        m.SetPaneFillMask(255);
        m.Settransparency(0);
        hash[k] = ScreenHash();
      }
      EXPECT_EQ(hash[0], hash[1]);
    }
    struct BarRect {
      uint16_t x, y, x1, y1;
    };
    std::vector<BarRect> bars;
    for (uint16_t a = 0; a < 8; ++a)
      for (const uint16_t w : {uint16_t(1), uint16_t(6), uint16_t(9), uint16_t(23), uint16_t(150)})
        bars.push_back({uint16_t(16 + a), uint16_t(4 + a), uint16_t(16 + a + w - 1), uint16_t(30 + a)});
    bars.push_back({uint16_t(maxx - 37), uint16_t(maxy - 5), uint16_t(maxx + 100), uint16_t(maxy + 40)});
    bars.push_back({0, 0, maxx, 3});
    // Nearly as wide as the screen, every phase of both edges; taller than 64 rows; down to
    // the last row.
    for (uint16_t a = 0; a < 8; ++a)
      bars.push_back({uint16_t(3 + a), uint16_t(5 + a), uint16_t(maxx - 4 - 3 * a), uint16_t(40 + a)});
    bars.push_back({5, 10, uint16_t(maxx - 6), 170});
    bars.push_back({7, uint16_t(maxy - 70), uint16_t(maxx - 2), uint16_t(maxy + 5)});
    bars.push_back({1, 20, maxx, 30});
    for (const BarRect& b : bars) {
      SCOPED_TRACE(::testing::Message() << "bar " << b.x << "," << b.y << "-" << b.x1 << "," << b.y1);
      uint64_t hash[2];
      for (int k = 0; k < 2; ++k) {
        Scramble(12);
        if (k == 0)
          FastBar(b.x, b.y, b.x1, b.y1, ink);
        else
          for (int y = b.y; y <= std::min<int>(b.y1, maxy); ++y)
            for (int x = b.x; x <= std::min<int>(b.x1, maxx); ++x) Putpixs(uint16_t(x), uint16_t(y), ink);
        hash[k] = ScreenHash();
      }
      EXPECT_EQ(hash[0], hash[1]);
    }
  });
}

TEST_F(GraphicsTest, PutpixsAloneKeepsToTheClipWindow) {
  RunGfx([] {
    Enter("VGA640x480x16");
    // The window covers (10,10) to (20,20) with clipping on. Putpixs still takes screen
    // coordinates: (15,15) ends up at (15,15), not shifted by the window's corner.
    SetViewPort(10, 10, 20, 20, true);
    Putpixs(5, 5, 4);
    Putpixs(15, 15, 4);
    // The line lies wholly outside the window and is drawn all the same, so callers of FastLine
    // must do their own clipping.
    FastLine(0, 30, 5, 30, 4);
    EXPECT_EQ(PixelAt(5, 5), 0);
    EXPECT_EQ(PixelAt(15, 15), 4);
    EXPECT_EQ(PixelAt(0, 30), 4);
    ActivePaneMode.Setclipped(false);
    Putpixs(5, 5, 4);
    EXPECT_EQ(PixelAt(5, 5), 4);
  });
}

// The clip window's edges belong to it: with the window (10,10)-(20,20), a pixel, a line and a
// bar light columns and rows 10 and 20 and never 9 or 21, on every edge.
TEST_P(ModeTest, TheClipWindowsEdgesAreInsideAndTheirNeighboursOutside) {
  RunIn([] {
    const int w = ActivePaneMode.Maxx() + 1, h = ActivePaneMode.Maxy() + 1;
    auto clear = [&] {
      SetViewPort(0, 0, int16_t(w - 1), int16_t(h - 1), true);
      FastBar(0, 0, uint16_t(w - 1), uint16_t(h - 1), 0);
      SetViewPort(10, 10, 20, 20, true);
    };
    auto inside = [](int x, int y) { return x >= 10 && x <= 20 && y >= 10 && y <= 20; };
    // Every lit pixel of the neighbourhood lies inside, and every pixel that `drawn` names too.
    auto expectLit = [&](const char* what, const std::function<bool(int, int)>& drawn) {
      for (int y = 5; y <= 25; ++y)
        for (int x = 5; x <= 25; ++x) {
          const bool want = inside(x, y) && drawn(x, y);
          EXPECT_EQ(PixelAt(x, y) != 0, want) << what << " at (" << x << "," << y << ")";
        }
    };
    clear();
    for (int y = 5; y <= 25; ++y)
      for (int x = 5; x <= 25; ++x) Putpixs(uint16_t(x), uint16_t(y), 1);
    expectLit("Putpixs", [](int, int) { return true; });
    for (const int at : {9, 10, 20, 21}) {  // lines along each edge and just outside it
      clear();
      SetColor(1);
      Line(-5, int16_t(at - 10), 15, int16_t(at - 10));  // window coordinates
      expectLit("row line", [&](int, int y) { return y == at; });
      clear();
      Line(int16_t(at - 10), -5, int16_t(at - 10), 15);
      expectLit("column line", [&](int x, int) { return x == at; });
    }
    clear();
    SetFillStyle(SolidFill, 1);
    Bar(-5, -5, 15, 15);
    expectLit("Bar", [](int, int) { return true; });
    clear();
  });
}

TEST_F(GraphicsTest, DrawingFarOutsideTheScreenStaysInsideItsPage) {
  RunGfx([] {
    Enter("EGA640x350x16");
    // Page 1 starts at 0x8000 in each plane. Filled with 0x5A it serves as a tripwire: a row or
    // column that isn't cut and runs past page 0 changes one of these bytes.
    for (int p = 0; p < 4; ++p) std::memset(VgaPlane(p) + 0x8000, 0x5A, 0x8000);
    FastBar(0, 0, 65535, 65535, 15);
    FastLine(0, 0, 65535, 65535, 3);
    FastLine(65535, 0, 0, 65535, 3);
    Putpixs(65535, 65535, 3);
    const std::vector<uint8_t> img = Image(0, 0, 639, 349);
    // Only 40 columns and 10 rows of this full-screen image fit on the screen at (600,340).
    Putbiti(600, 340, img, FGXor);
    // The last two arguments are the source and destination page. A copy within page 0 must cut
    // its far corner; one to a page that doesn't exist must do nothing.
    MoveVideoPixels(0, 0, 65535, 65535, 0, 100, 0, 0, 0, 0);
    MoveVideoPixels(0, 0, 10, 10, 0, 0, 0, 0, 0, 7);  // no page 7
    for (int p = 0; p < 4; ++p)
      for (uint32_t i = 0x8000; i < 0x10000; ++i) ASSERT_EQ(VgaPlane(p)[i], 0x5A) << p << " " << i;
  });
}

TEST_P(ModeTest, ScrollsMoveTheContentAndKeepTheRowsLeftBehind) {
  RunIn([] {
    // Neither column 13 nor column 150 ends on a byte boundary, so the scroll has to preserve
    // neighbouring bits at both edges.
    const uint16_t x = 13, y = 20, x1 = 150, y1 = 90;
    const int n = 9;
    Scramble(9);
    std::vector<int> before = Pixels(x, y, x1, y1);
    const int w = x1 - x + 1, h = y1 - y + 1;
    FastScrollUp(x, y, x1, y1, n);
    std::vector<int> up = Pixels(x, y, x1, y1);
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) {
        // The area has 71 rows. Moved up by 9, rows 0 to 61 show the old rows 9 to 70, and rows 62
        // to 70 stay as they were. The scroll doesn't clear them; that is left to the caller.
        const int from = j + n < h ? j + n : j;  // the last n rows keep their pixels
        ASSERT_EQ(up[std::size_t(j * w + i)], before[std::size_t(from * w + i)]) << i << "," << j;
      }
    // The same seed restores the original picture, so the pixels saved in before also hold for the
    // scroll down.
    Scramble(9);
    FastScrollDown(x, y, x1, y1, n);
    std::vector<int> down = Pixels(x, y, x1, y1);
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) {
        // Downwards the rows 0 to 8 are the ones left behind; row 9 shows the old row 0.
        const int from = j >= n ? j - n : j;
        ASSERT_EQ(down[std::size_t(j * w + i)], before[std::size_t(from * w + i)]) << i << "," << j;
      }
  });
}

TEST_F(GraphicsTest, MoveVideoPixelsShiftsColumnsAndCopiesBetweenPages) {
  RunGfx([] {
    Enter("EGA640x350x16");
    Scramble(10);
    const std::vector<int> before = Pixels(0, 0, 120, 40);
    // Source and target overlap by all but five columns. A copy that read pixels it had already
    // written would repeat the first columns across the row.
    MoveVideoPixels(10, 10, 100, 30, 10, 10, 0, 5, 0, 0);  // right by 5
    std::vector<int> right = Pixels(0, 0, 120, 40);
    for (int j = 10; j <= 30; ++j) {
      // Column 15 must show the old column 10, and so on up to column 100.
      for (int i = 15; i <= 100; ++i)
        ASSERT_EQ(right[std::size_t(j * 121 + i)], before[std::size_t(j * 121 + i - 5)]);
      for (int i = 10; i < 15; ++i)  // the columns left behind
        ASSERT_EQ(right[std::size_t(j * 121 + i)], before[std::size_t(j * 121 + i)]);
    }
    Scramble(10);
    MoveVideoPixels(10, 10, 100, 30, 10, 10, 0, -5, 0, 0);  // left by 5
    std::vector<int> left = Pixels(0, 0, 120, 40);
    for (int j = 10; j <= 30; ++j)
      for (int i = 10; i <= 95; ++i)
        ASSERT_EQ(left[std::size_t(j * 121 + i)], before[std::size_t(j * 121 + i + 5)]);
    // Page 0 to page 1: the second page's memory gets the rectangle.
    Scramble(10);
    MoveVideoPixels(0, 0, 639, 349, 0, 0, 0, 0, 0, 1);
    for (int p = 0; p < 4; ++p)
      EXPECT_EQ(std::memcmp(VgaPlane(p), VgaPlane(p) + 0x8000, 80 * 350), 0) << p;
  });
}

// The primitives draw on the page the mode record names at the time of the call, also when
// the record or its active page changes between two calls.
TEST_F(GraphicsTest, DrawingFollowsTheActivePageAndTheModeFromCallToCall) {
  RunGfx([] {
    Enter("EGA640x350x16");
    FastBar(0, 0, 639, 349, 0);
    FastBar(10, 10, 20, 20, 4);
    // The active page is given as a byte offset into the planes, not as a page number.
    ActivePaneMode.SetActivePage(0x8000);  // the second page
    FastBar(0, 0, 639, 349, 0);
    FastBar(10, 10, 20, 20, 9);
    Putpixs(40, 40, 14);
    // The colour of pixel (x, y) of the page at byte offset page.
    const auto pixel = [](uint32_t page, int x, int y) {
      int c = 0;
      for (int p = 0; p < 4; ++p)
        if (VgaPlane(p)[page + uint32_t(y * 80 + x / 8)] & (0x80 >> (x & 7))) c |= 1 << p;
      return c;
    };
    EXPECT_EQ(pixel(0, 15, 15), 4);       // page 0 kept its bar
    EXPECT_EQ(pixel(0x8000, 15, 15), 9);  // page 1 got its own
    EXPECT_EQ(pixel(0x8000, 40, 40), 14);
    ActivePaneMode.SetActivePage(0);
    FastLine(0, 100, 639, 100, 2);
    EXPECT_EQ(pixel(0, 300, 100), 2);
    // The line after the switch back must leave page 1 alone; a page address kept from the earlier
    // calls would put it there.
    EXPECT_EQ(pixel(0x8000, 300, 100), 0);
    // Another mode: its own geometry at once.
    ASSERT_EQ(SetGraphicMode("VGA640x480x16", ""), grOk);
    ASSERT_EQ(InitVideoMode(), grOk);
    // Rows 400 to 479 don't exist in the 350-row mode. With limits left over from that mode the
    // bar would be cut away entirely.
    FastBar(0, 400, 639, 479, 5);
    EXPECT_EQ(PixelAt(600, 470), 5);
  });
}

TEST_F(GraphicsTest, PicturesDrawPixelsAndRunsWithClippingOff) {
  RunGfx([] {
    Enter("VGA640x480x16");
    // (1,1) pixel; a run on row 2 from 3 to 6 in colour 4; (2,3) in colour 4 still; a colour
    // byte 0 goes back to the caller's colour for (5,3).
    const std::vector<uint8_t> pict = {11, 0,    0x01, 0x01, 0x83, 0x82, 4,
                                       6,  0x02, 0x03, 0x05, 0x83, 0};
    // The picture lies outside this window, so it can only appear if Putpict turns clipping off
    // while it draws.
    SetViewPort(0, 0, 1, 1, true);
    Putpict(100, 50, pict, 9);
    EXPECT_TRUE(ActivePaneMode.clipped());  // put back
    EXPECT_EQ(PixelAt(100, 50), 9);
    // Picture column 1 falls on x = 100, so the run 3 to 6 covers 102 to 105, and row 2 is y = 51.
    for (int x = 102; x <= 105; ++x) EXPECT_EQ(PixelAt(x, 51), 4) << x;
    EXPECT_EQ(PixelAt(106, 51), 0);
    EXPECT_EQ(PixelAt(101, 52), 4);
    EXPECT_EQ(PixelAt(104, 52), 9);
    uint16_t w = 0, h = 0;
    // The size is the largest column and row the records reach: the run's end at 6, not its start,
    // and row 3.
    PictSize(w, h, pict);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 3);
  });
}

TEST_F(GraphicsTest, MalformedPicturesStopAtTheirBytes) {
  RunGfx([] {
    Enter("VGA640x480x16");
    const uint64_t blank = ScreenHash();
    uint16_t w = 9, h = 9;
    // An empty block has size 0 x 0; the starting values of 9 show that both results are really
    // written.
    PictSize(w, h, {});
    EXPECT_EQ(w + h, 0);
    Putpict(10, 10, std::vector<uint8_t>{0xFF, 0xFF}, 3);   // L far beyond the block
    const std::vector<uint8_t> cut = {200, 0, 0x85, 0x81};  // a run without its last column
    Putpict(10, 10, cut, 3);
    // The length word claims 200 bytes, but the block ends inside the first record. An incomplete
    // record isn't drawn and doesn't count towards the size.
    PictSize(w, h, cut);
    EXPECT_EQ(w + h, 0);
    EXPECT_EQ(ScreenHash(), blank);
    // Here the block is longer than its length word says. Reading ends after the first record, so
    // the pixel at (2,2) is not drawn.
    const std::vector<uint8_t> shortL = {2, 0, 0x01, 0x01, 0x02, 0x02};  // L holds one record
    Putpict(10, 10, shortL, 3);
    EXPECT_EQ(PixelAt(10, 10), 3);
    EXPECT_EQ(PixelAt(11, 11), 0);
  });
}

// Rectangles include both corners, so touching at a single pixel is an overlap, while 10 next to
// 11 is not. The shared part runs from the larger of the starts to the smaller of the ends: for
// (5,5)-(50,50) and (10,0)-(20,100) that is (10,5)-(20,50).
TEST(OverLapAreaTest, SharedPixelsAndTheirRectangle) {
  const struct {
    uint16_t a[4], b[4];
    bool overlap;
    uint16_t o[4];
  } cases[] = {
      {{0, 0, 10, 10}, {10, 10, 20, 20}, true, {10, 10, 10, 10}},
      {{0, 0, 10, 10}, {11, 0, 20, 10}, false, {}},
      {{0, 0, 10, 10}, {0, 11, 10, 20}, false, {}},
      {{5, 5, 50, 50}, {10, 0, 20, 100}, true, {10, 5, 20, 50}},
      {{10, 10, 20, 20}, {0, 0, 65535, 65535}, true, {10, 10, 20, 20}},
      {{100, 0, 200, 5}, {0, 0, 99, 5}, false, {}},
  };
  for (const auto& c : cases) {
    uint16_t o[4] = {1, 2, 3, 4};
    EXPECT_EQ(OverLapArea(c.a[0], c.a[1], c.a[2], c.a[3], c.b[0], c.b[1], c.b[2], c.b[3], o[0],
                          o[1], o[2], o[3]),
              c.overlap);
    // The output rectangle is checked only when the two overlap.
    if (c.overlap) {
      for (int i = 0; i < 4; ++i) EXPECT_EQ(o[i], c.o[i]);
    }
  }
}

TEST_P(ModeTest, XorRubberDrawsNestedBoxesAndNothingForNoBoxes) {
  RunIn([] {
    Scramble(11);
    const uint64_t before = ScreenHash();
    // The last argument is the number of boxes; 0 and negative counts draw nothing.
    xorrubber(20, 20, 120, 80, 15, 0);
    xorrubber(20, 20, 120, 80, 15, -3);
    EXPECT_EQ(ScreenHash(), before);
    xorrubber(20, 20, 120, 80, 15, 3);
    const uint64_t drawn = ScreenHash();
    EXPECT_NE(drawn, before);
    xorrubber(20, 20, 120, 80, 15, 3);
    EXPECT_EQ(ScreenHash(), before);
    // The box is 10 x 7 pixels. Its fourth copy has shrunk to the single row 33; a fifth would
    // have its top at 34 and its bottom at 32. Drawing twice must still cancel, whatever becomes
    // of the surplus boxes.
    xorrubber(30, 30, 39, 36, 15, 100);  // more insets than the box has
    xorrubber(30, 30, 39, 36, 15, 100);
    EXPECT_EQ(ScreenHash(), before);
  });
}

TEST_F(GraphicsTest, XorRubberInsetsEachBoxByOne) {
  RunGfx([] {
    Enter("VGA640x480x16");
    // Two boxes: the outer one ends at (120,80), the inner one at (119,79). Pixel (22,22) would
    // belong to a third.
    xorrubber(20, 20, 120, 80, 15, 2);
    EXPECT_EQ(PixelAt(20, 20), 15);
    EXPECT_EQ(PixelAt(21, 21), 15);
    EXPECT_EQ(PixelAt(22, 22), 0);
    EXPECT_EQ(PixelAt(119, 79), 15);
  });
}

// A cursor shape in machine memory: screen mask rows, then cursor mask rows.
FarPtr PlaceMask(const uint16_t (&screen)[16], const uint16_t (&cursor)[16]) {
  auto* p = static_cast<uint8_t*>(GetMem(64));
  for (int r = 0; r < 16; ++r) {
    p[2 * r] = uint8_t(screen[r]);
    p[2 * r + 1] = uint8_t(screen[r] >> 8);
    p[32 + 2 * r] = uint8_t(cursor[r]);
    p[32 + 2 * r + 1] = uint8_t(cursor[r] >> 8);
  }
  return FarOf(p);
}

// Bit 15 is the leftmost pixel. Row 1 of the screen mask, 0x1FFF, clears three pixels, and row 1
// of the cursor mask, 0x4000, flips the middle one: a white pixel between two black ones.
constexpr uint16_t kArrowScreen[16] = {0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF,
                                       0x00FF, 0x007F, 0x003F, 0x001F, 0x01FF, 0x10FF,
                                       0x30FF, 0xF87F, 0xF87F, 0xFC7F};
constexpr uint16_t kArrowCursor[16] = {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00,
                                       0x7E00, 0x7F00, 0x7F80, 0x7C00, 0x6C00, 0x4600,
                                       0x0600, 0x0300, 0x0300, 0x0000};

// What the cursor rules make of the screen: screen mask 0 clears to colour 0, then cursor
// mask 1 flips with the cursor colour.
void ExpectCursor(const std::vector<int>& under, int left, int top, int color, int maxc) {
  for (int r = 0; r < 16; ++r)
    for (int i = 0; i < 16; ++i) {
      const int x = left + i, y = top + r;
      // Pixels beyond the screen's edge can't be read back and are left out.
      if (x > ActivePaneMode.Maxx() || y > ActivePaneMode.Maxy()) continue;
      int c = under[std::size_t(r * 16 + i)];
      // Clearing comes before flipping. Inside the arrow this gives 0 ^ 15 = 15; where the screen
      // mask is 1 and the cursor mask 0, the old pixel stays.
      if (!(kArrowScreen[r] & (0x8000 >> i))) c = 0;
      if (kArrowCursor[r] & (0x8000 >> i)) c ^= color & maxc;
      ASSERT_EQ(PixelAt(x, y), c) << i << "," << r;
    }
}

TEST_P(ModeTest, TheCursorFollowsItsMasksAndPutsThePixelsBack) {
  RunIn([] {
    const int maxc = ActivePaneMode.MaxColor();
    ActivePaneMode.SetMouseMask(PlaceMask(kArrowScreen, kArrowCursor));
    Scramble(12);
    const uint64_t before = ScreenHash();
    MCursorOff();  // nothing drawn: nothing to put back
    // A move while the cursor is off must not draw it either.
    MSetPos(50, 50);
    EXPECT_EQ(ScreenHash(), before);

    // The pixels have to be read before the cursor is drawn, since it replaces them.
    std::vector<int> under = Pixels(100, 60, 115, 75);
    MCursorOn(100, 60);
    ExpectCursor(under, 100, 60, 15, maxc);
    MCursorOff();
    EXPECT_EQ(ScreenHash(), before);

    // The hot spot shifts the shape; a position left of it is used unshifted.
    ActivePaneMode.SetMouseHotSpot_XOFS(5);
    ActivePaneMode.SetMouseHotSpot_YOFS(3);
    under = Pixels(195, 97, 210, 112);
    MCursorOn(200, 100);
    // With hot spot (5,3), position (200,100) puts the shape's corner at (195,97).
    ExpectCursor(under, 195, 97, 15, maxc);
    // The cursor is still on at this point, but far to the right of the area read here.
    under = Pixels(2, 97, 17, 112);
    // Column 2 is less than the offset 5, so x is used as it is, while y still becomes 100 - 3 =
    // 97. The move must also put back the pixels under the old place; the hash check below would
    // show a remainder.
    MSetPos(2, 100);
    ExpectCursor(under, 2, 97, 15, maxc);
    MCursorOff();
    EXPECT_EQ(ScreenHash(), before);

    // At the screen's corner the shape is cut and still put back whole.
    const int16_t cx = int16_t(ActivePaneMode.Maxx() - 3), cy = int16_t(ActivePaneMode.Maxy() - 2);
    // After the hot spot is taken off, the corner is 3 columns and 2 rows from the last ones: 4
    // columns and 3 rows are visible. Saving and restoring must be cut in the same way.
    MCursorOn(int16_t(cx + 5), int16_t(cy + 3));
    EXPECT_NE(ScreenHash(), before);
    MCursorOff();
    EXPECT_EQ(ScreenHash(), before);
  });
}

// A font block in machine memory with glyphs for codes 65..66, 2 bytes wide and 3 rows high.
FarPtr PlaceFont() {
  // A header of 265 bytes, then two glyphs of 3 rows with 2 bytes each. Only the first glyph, code
  // 65, gets ink.
  std::vector<uint8_t> f(265 + 2 * 3 * 2, 0);
  f[0] = 'T';
  f[1] = 'R';
  f[2] = 3;   // height
  f[3] = 16;  // width
  f[4] = 65;
  f[5] = 66;
  f[9] = 2;  // bytes per row
  const uint8_t a[6] = {0xF0, 0x0F, 0x81, 0x81, 0xFF, 0x00};
  std::copy(a, a + 6, f.begin() + 265);
  return FarOf(PlaceStatic(f.data(), uint32_t(f.size())));
}

TEST_F(GraphicsTest, TheGlyphSlotDrawsInkAndTheTransparentBackground) {
  RunGfx([] {
    Enter("VGA640x480x16");
    FastBar(0, 0, 100, 20, 6);
    ActivePaneMode.SetFontTable(PlaceFont());
    // Colour 12 is the ink and 1 the background. With the transparency bits at 0, the gaps keep
    // the 6 that was there.
    PaneWrtChar('A', 10, 5, 12, 1);
    const uint8_t rows[3][2] = {{0xF0, 0x0F}, {0x81, 0x81}, {0xFF, 0x00}};
    for (int r = 0; r < 3; ++r)
      for (int i = 0; i < 16; ++i)
        EXPECT_EQ(PixelAt(10 + i, 5 + r), (rows[r][i / 8] & (0x80 >> (i % 8))) ? 12 : 6)
            << i << "," << r;
    // transparency bits draw the background; Jagged shifts the second row right.
    ActivePaneMode.Settransparency(0xFF);
    ActivePaneMode.SetJagged(true);
    PaneWrtChar('A', 40, 5, 12, 1);
    // Row 0 begins with 0xF0, so its pixel 4 is a gap and now takes the background colour.
    EXPECT_EQ(PixelAt(44, 5), 1);
    EXPECT_EQ(PixelAt(40, 6), 6);  // shifted right by one
    EXPECT_EQ(PixelAt(41, 6), 12);
    // Row 1 has ink at pixels 0, 7, 8 and 15; shifted by one, the last lands on 40 + 15 + 1 = 56.
    EXPECT_EQ(PixelAt(56, 6), 12);
    const uint64_t before = ScreenHash();
    // The font covers codes 65 and 66. Code 67 is just above and 64 just below; neither may touch
    // the screen.
    PaneWrtChar('C', 60, 5, 12, 1);  // no glyph
    PaneWrtChar(64, 60, 5, 12, 1);
    EXPECT_EQ(ScreenHash(), before);
  });
}

TEST_P(ModeTest, AbuttingCellsWithTheirWholeBackgroundDrawAsTheGlyphsDoInAnyOrder) {
  // A run of cells that abut, drawn with every background bit, takes the ink alone and the
  // cells' extent for the background; the same glyphs drawn right to left take the general
  // way. Both must leave the same screen, at every shift and cut at the right edge.
  RunIn([] {
    ActivePaneMode.SetFontTable(PlaceFont());
    ActivePaneMode.Settransparency(0xFF);
    const int width = ActivePaneMode.Maxx() + 1;
    auto background = [] {
      FastBar(0, 0, ActivePaneMode.Maxx(), 40, 6);
      for (uint16_t x = 0; x < ActivePaneMode.Maxx(); x += 7) FastLine(x, 0, x, 40, 9);
    };
    for (int x0 : {0, 3, 8, 13, width - 40, width - 20, width - 3})
      for (int n = 1; n <= 5; ++n) {
        std::vector<uint8_t> codes;
        std::vector<uint16_t> xs;
        for (int i = 0; i < n; ++i) {
          codes.push_back(uint8_t('A' + (i + x0) % 2));
          xs.push_back(uint16_t(x0 + 16 * i));
        }
        background();
        PaneWrtChars(codes, xs, 10, 12, 1);
        const uint64_t forward = ScreenHash();
        background();
        std::reverse(codes.begin(), codes.end());
        std::reverse(xs.begin(), xs.end());
        PaneWrtChars(codes, xs, 10, 12, 1);
        EXPECT_EQ(ScreenHash(), forward) << n << " cells from " << x0;
      }
    ActivePaneMode.Settransparency(0);
  });
}

TEST_F(GraphicsTest, TwoColourModesDrawTheTranslatedPatternBytes) {
  config.adapter = AdapterKind::CGA;
  // The adapter is changed in the body, after the machine was made, so the machine has to be made
  // again.
  Remake();
  RunGfx([] {
    Enter("CGA640x200x2");
    FastBar(0, 0, 639, 199, 14);  // 170: a half-tone
    EXPECT_EQ(MonoReadByte(0), 0xAA);
    // Offset 0x2000 is the start of row 1. Both rows get the same byte, so the half-tone forms
    // vertical stripes.
    EXPECT_EQ(MonoReadByte(0x2000), 0xAA);
    FastBar(0, 0, 639, 199, 7);
    EXPECT_EQ(MonoReadByte(0), 0xFF);
    SetXLATTable(nullptr);  // without a table odd colours are white
    // Without a table only the lowest bit of the colour counts: 14 is even and gives 0x00, 3 is
    // odd and gives 0xFF.
    FastBar(0, 0, 7, 0, 14);
    EXPECT_EQ(MonoReadByte(0), 0x00);
    FastBar(0, 0, 7, 0, 3);
    EXPECT_EQ(MonoReadByte(0), 0xFF);
  });
}

TEST(SwapBytesTest, ExchangesBlocksOfAnySize) {
  // 100000 bytes are more than 65536, so a swap that counts in 16 bits would stop early.
  std::vector<uint8_t> a(100000), b(100000);
  std::iota(a.begin(), a.end(), uint8_t(0));
  std::fill(b.begin(), b.end(), uint8_t(7));
  const std::vector<uint8_t> a0 = a, b0 = b;
  SwapBytes(a.data(), b.data(), int32_t(a.size()));
  EXPECT_EQ(a, b0);
  EXPECT_EQ(b, a0);
  // A count of 0 or less swaps nothing, so the blocks remain exchanged.
  SwapBytes(a.data(), b.data(), 0);
  SwapBytes(a.data(), b.data(), -5);
  EXPECT_EQ(a, b0);
}

}  // namespace
}  // namespace pane
