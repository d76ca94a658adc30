// The partial stack's worked cases: popping too many, hiding and showing under covers, the
// ownership of overlap pieces, updates that nothing covers and updates nested deeper than a
// partial keeps cursor states, rotation, and the bounds on rectangles outside a partial or
// past the coordinate range.
#include <gtest/gtest.h>

#include "FramesFixture.h"

namespace pane {
namespace {

using testing::Bar;
using testing::FramesTest;
using testing::ReadScreen;

constexpr const char* kMode = "VGA640x480x16";

ImagePartial Push(const Rect& r, uint16_t colour) {
  IPPushImage(r.x, r.y, r.x1, r.y1);
  Bar(r, colour);
  return IPStack;
}

int Count() {
  int n = 0;
  for (ImagePartial p = IPStack; p != nullptr; p = p->lstptr) ++n;
  return n;
}

class IPStacksTest : public FramesTest {};

TEST_F(IPStacksTest, PoppingAnEmptyStackAbortsWith1002) {
  const int status = RunToAbort(kMode, [] {
    Push({10, 10, 20, 20}, 4);
    IPPopImage();
    IPPopImage();
  });
  EXPECT_EQ(status, 1002 & 255);
  EXPECT_EQ(line1, "Program aborted. Attempting to Pop too many image(s)");
  EXPECT_EQ(line2, "  Return Error code [03EA-1002]");
}

TEST_F(IPStacksTest, HideAndShowUnderTwoStackedCovers) {
  RunFrames(kMode, [] {
    const auto empty = ReadScreen();
    ImagePartial a = Push({100, 100, 299, 249}, 2);
    Push({250, 80, 349, 180}, 3);  // covers a's upper right
    Push({280, 150, 400, 300}, 4); // covers that and a's lower right
    const auto all = ReadScreen();
    IPHideImage(a);
    const auto hidden = ReadScreen();
    // Where the covers lie nothing changes; the rest of a's place shows the background.
    EXPECT_EQ(hidden[150 * 640 + 300], all[150 * 640 + 300]);
    EXPECT_EQ(hidden[120 * 640 + 260], 3);
    EXPECT_EQ(hidden[120 * 640 + 120], empty[120 * 640 + 120]);
    EXPECT_EQ(Count(), 3);  // no piece left behind
    IPShowImage(a, 100, 100);
    EXPECT_EQ(ReadScreen(), all);
    // Shown elsewhere, a keeps its size.
    IPHideImage(a);
    IPShowImage(a, 10, 300);
    EXPECT_EQ(a->x1 - a->x, 199);
    EXPECT_EQ(a->y1 - a->y, 149);
    EXPECT_EQ(ReadScreen()[400 * 640 + 50], 2);
  });
}

TEST_F(IPStacksTest, HidingTheTopPartialPutsBackWhatWasUnder) {
  RunFrames(kMode, [] {
    Push({0, 0, 99, 99}, 5);
    const auto before = ReadScreen();
    ImagePartial top = Push({50, 50, 149, 149}, 6);
    IPHideImage(top);
    EXPECT_EQ(ReadScreen(), before);
    EXPECT_FALSE(top->ImageActive);
    EXPECT_EQ(Count(), 2);
  });
}

TEST_F(IPStacksTest, AnOverlapCoveredByAHigherAndALowerPartialBelongsToTheLowerOne) {
  RunFrames(kMode, [] {
    ImagePartial base = Push({0, 0, 199, 199}, 2);
    ImagePartial lower = Push({50, 50, 149, 149}, 3);
    ImagePartial higher = Push({100, 100, 179, 179}, 4);
    ImagePartial old = IPStackPartials(base, 0, 0, 199, 199);
    EXPECT_EQ(old, higher);
    int lowerPixels = 0, higherPixels = 0;
    for (ImagePartial p = old->nxtptr; p != nullptr; p = p->nxtptr) {
      const int n = (p->x1 - p->x + 1) * (p->y1 - p->y + 1);
      ASSERT_FALSE(p->ImageActive);
      ASSERT_NE(p->Imagesave, nullptr);
      if (p->partialstack == lower) lowerPixels += n;
      if (p->partialstack == higher) higherPixels += n;
      // Nothing of the lower partial's square is left to the higher one.
      if (p->partialstack == higher) {
        EXPECT_TRUE(p->x > 149 || p->y > 149);
      }
    }
    EXPECT_EQ(lowerPixels, 100 * 100);
    EXPECT_EQ(higherPixels, 80 * 80 - 50 * 50);
    while (IPStack != old) IPPopImage();
  });
}

TEST_F(IPStacksTest, EveryPieceGetsTheImageSizeOfItsOwnRectangle) {
  // Covers in three widths (one, two and three bytes a row) and 24 heights, apart on a grid,
  // and a few across them: the pieces come in more sizes than the slicing keeps at once,
  // sizes of one width among them.
  RunFrames(kMode, [] {
    ImagePartial base = Push({0, 0, 399, 299}, 2);
    for (int i = 0; i < 120; ++i) {
      const uint16_t x = uint16_t(1 + (i % 12) * 33), y = uint16_t(1 + (i / 12) * 29);
      const uint16_t w = uint16_t(i % 3 == 0 ? 5 : i % 3 == 1 ? 13 : 21), h = uint16_t(1 + (i * 7) % 24);
      Push({x, y, uint16_t(x + w - 1), uint16_t(y + h - 1)}, uint16_t(3 + i % 12));
    }
    for (int i = 0; i < 4; ++i) Push({uint16_t(20 + 90 * i), 10, uint16_t(60 + 90 * i), 280}, 15);
    ImagePartial old = IPStackPartials(base, 0, 0, 399, 299);
    int pieces = 0;
    for (ImagePartial p = old->nxtptr; p != nullptr; p = p->nxtptr, ++pieces) {
      ASSERT_EQ(p->Imagesize, BigImageSize(p->x, p->y, p->x1, p->y1))
          << p->x << "," << p->y << " - " << p->x1 << "," << p->y1;
      ASSERT_GE(p->Imagesave->MemorySize, p->Imagesize);
    }
    EXPECT_GT(pieces, 120);
    while (IPStack != old) IPPopImage();
  });
}

TEST_F(IPStacksTest, AnUpdateNothingCoversPushesNoPieces) {
  RunFrames(kMode, [] {
    ImagePartial a = Push({10, 10, 100, 100}, 2);
    IPPreparePartial(a, 20, 20, 50, 50);
    EXPECT_EQ(IPStack, a);
    EXPECT_TRUE(a->prepareupdate);
    Bar({20, 20, 50, 50}, 9);
    IPCommitUpdate();
    EXPECT_EQ(IPStack, a);
    EXPECT_FALSE(a->prepareupdate);
    EXPECT_EQ(a->preparecount, 0);
    EXPECT_EQ(a->mouseshow, 0xFFFF);
  });
}

TEST_F(IPStacksTest, PreparesNestedDeeperThanSixteenStillBringTheCursorBack) {
  RunFrames(kMode, [] {
    ImagePartial a = Push({0, 0, 199, 199}, 2);
    testing::MouseTo(50, 50);
    ShowMouse();
    ASSERT_TRUE(MouseShow);
    for (int i = 0; i < 20; ++i) IPPreparePartial(a, 0, 0, 199, 199);
    EXPECT_FALSE(MouseShow);
    for (int i = 0; i < 19; ++i) IPCommitUpdate();
    EXPECT_FALSE(MouseShow);
    IPCommitUpdate();
    EXPECT_TRUE(MouseShow);
    EXPECT_EQ(a->mouseshow, 0xFFFF);
    EXPECT_EQ(a->preparecount, 0);
  });
}

TEST_F(IPStacksTest, ACommitWithoutAnOpenUpdateLeavesTheStackAlone) {
  RunFrames(kMode, [] {
    Push({0, 0, 99, 99}, 2);
    Push({50, 50, 149, 149}, 3);
    const auto before = ReadScreen();
    IPCommitUpdate();
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(ReadScreen(), before);
  });
}

TEST_F(IPStacksTest, RotatingToTheFrontAndToWhereItLies) {
  RunFrames(kMode, [] {
    ImagePartial a = Push({0, 0, 99, 99}, 2);
    ImagePartial b = Push({50, 50, 149, 149}, 3);
    const auto before = ReadScreen();
    IPRotate(b, a);  // b already lies just above a
    IPRotate(a, a);
    EXPECT_EQ(ReadScreen(), before);
    EXPECT_EQ(IPStack, b);
    IPRotate(a, IPStack);
    EXPECT_EQ(IPStack, a);
    EXPECT_EQ(ReadScreen()[75 * 640 + 75], 2);
    // A nil partial to rotate above is the bottom of the stack.
    IPRotate(a, nullptr);
    EXPECT_EQ(IPStack, b);
    EXPECT_EQ(a->nxtptr, b);
    EXPECT_EQ(ReadScreen(), before);
  });
}

TEST_F(IPStacksTest, TheFrontOfAPartialIsItsPictureWithEverythingAboveTakenAway) {
  RunFrames(kMode, [] {
    ImagePartial a = Push({0, 0, 99, 99}, 2);
    Push({50, 50, 149, 149}, 3);
    Push({20, 0, 39, 199}, 4);
    const auto before = ReadScreen();
    ImagePartial front = IPGetPartialFront(a, 10, 10, 89, 89);
    EXPECT_FALSE(front->ImageActive);
    EXPECT_EQ(testing::PartialImage(front), std::vector<uint8_t>(80 * 80, 2));
    EXPECT_EQ(Count(), 3);  // its pieces are gone, and it is not on the stack
    EXPECT_EQ(ReadScreen(), before);
    IPDropPartial(front);
    EXPECT_EQ(ReadScreen(), before);
  });
}

TEST_F(IPStacksTest, LockedImagesAreExchangedByteForByte) {
  RunFrames(kMode, [] {
    const auto empty = ReadScreen();
    ImagePartial a = Push({0, 0, 99, 99}, 2);
    Push({50, 50, 149, 149}, 3);
    const auto all = ReadScreen();
    a->Imagesave->MemoryLock = true;
    VirtualPtr block = a->Imagesave;
    IPHideImage(a);
    EXPECT_EQ(a->Imagesave, block);
    EXPECT_EQ(ReadScreen()[10 * 640 + 10], empty[10 * 640 + 10]);
    IPShowImage(a, 0, 0);
    EXPECT_EQ(a->Imagesave, block);
    EXPECT_EQ(ReadScreen(), all);
    a->Imagesave->MemoryLock = false;
  });
}

TEST_F(IPStacksTest, RectanglesAreCutToThePartialAndTheCoordinateRange) {
  RunFrames(kMode, [] {
    ImagePartial a = Push({100, 100, 149, 149}, 2);
    IPHideImage(a);
    const auto hidden = ReadScreen();
    // Asked for the whole screen, only the partial's own rectangle is put.
    IPPutPartial(a, 0, 0, 639, 479);
    auto shown = ReadScreen();
    EXPECT_EQ(shown[120 * 640 + 120], 2);
    shown[0] = hidden[0];
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (x < 100 || x > 149 || y < 100 || y > 149) {
          ASSERT_EQ(shown[std::size_t(y) * 640 + x], hidden[std::size_t(y) * 640 + x]);
        }
    // Showing a partial that is already shown moves it.
    IPShowImage(a, 0, 0);
    IPShowImage(a, 200, 200);
    EXPECT_EQ(a->x, 200);
    EXPECT_EQ(ReadScreen()[220 * 640 + 220], 2);
    // A move past 65535 stops where the rectangle ends at 65535.
    IPMoveImage(a, 65530, 65400);
    EXPECT_EQ(a->x, 65535 - 49);
    EXPECT_EQ(a->x1, 65535);
    EXPECT_EQ(a->y, 65400);
    EXPECT_EQ(a->y1, 65400 + 49);
    IPHideImage(a);
    IPShowImage(a, 65535, 65535);
    EXPECT_EQ(a->x1, 65535);
    EXPECT_EQ(a->y1, 65535);
    EXPECT_TRUE(a->ImageActive);
  });
}

}  // namespace
}  // namespace pane
