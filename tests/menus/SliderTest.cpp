// Sliders in a frame: the definition and its checks, the bar placed for values and read back,
// jumps and pages from clicks on the track or a related area, a drag with the mouse, and
// everything given back with the frame.
#include <gtest/gtest.h>

#include <vector>

#include "events/ClickAreas.h"
#include "frames/PaneUnit.h"
#include "input/PaneMouse.h"
#include "menus/MenuFixture.h"
#include "menus/PaneSpec.h"
#include "platform/core/Cpu.h"
#include "platform/core/Machine.h"
#include "platform/core/Pit.h"
#include "platform/devices/MouseHardware.h"

namespace pane {
namespace {

using testing::MenuTest;
using testing::PixelAt;

// The picklist's geometry: the frame (10, 35)-(140, 177), the track x 128..140, y 46..167 on
// the screen, a bar 10 pixels high at its top.
constexpr uint16_t kFX = 10, kFY = 35, kFX1 = 140, kFY1 = 177;
constexpr uint16_t kMX = 118, kMY = 11, kMX1 = 130, kMY1 = 132;
constexpr uint16_t kBarH = 10;

int g_slides = 0, g_pageA1 = 0, g_pageA2 = 0;
MsClickPtr g_calledWith = nullptr;
uint16_t Slid(ImageStkPtr, MsClickPtr ms) {
  ++g_slides;
  g_calledWith = ms;
  return 0;
}
uint16_t PageUp(ImageStkPtr, MsClickPtr ms) {
  ++g_pageA1;
  g_calledWith = ms;
  return 0;
}
uint16_t PageDown(ImageStkPtr, MsClickPtr ms) {
  ++g_pageA2;
  g_calledWith = ms;
  return 0;
}

class SliderTest : public MenuTest {
 protected:
  // A frame with a track in colour 1 and, once the slider is defined, the bar in colour 4.
  static SliderPtr MakeSlider(ImageStkPtr& fs) {
    g_slides = g_pageA1 = g_pageA2 = 0;
    g_calledWith = nullptr;
    showmousecursor = false;  // the cursor the drag shows again would cover the probes
    PushImage(kFX, kFY, kFX1, kFY1);
    fs = StackPtr;
    FastBar(kFX, kFY, kFX1, kFY1, 7);
    FastBar(kFX + kMX, kFY + kMY, kFX + kMX1, kFY + kMY1, 1);
    DefineSliderArea(fs, kMX, kMY, kMX1, kMY + kBarH, kMX, kMY, kMX1, kMY1, Slid);
    FastBar(kFX + kMX, kFY + kMY, kFX + kMX1, kFY + kMY + kBarH, 4);
    return FindSliderFS(fs, GetLastMSPtr(fs));
  }
  // The bar's top on the screen, found by its colour down the track's middle column.
  static int BarTopOnScreen() {
    for (int y = kFY + kMY; y <= kFY + kMY1; ++y)
      if (PixelAt(kFX + kMX + 6, y) == 4) return y;
    return -1;
  }
  static int BarPixels() {
    int n = 0;
    for (int y = kFY + kMY; y <= kFY + kMY1; ++y) n += PixelAt(kFX + kMX + 6, y) == 4;
    return n;
  }
  static void ClickAt(ImageStkPtr fs, MsClickPtr ms, int16_t x, int16_t y) {
    Mouse_Xcoord = x;
    Mouse_Ycoord = y;
    SliderAction(fs, ms);
  }
};

TEST_F(SliderTest, DefinitionMakesTrackAndBarAreasAndAUserRecord) {
  RunMenu([] {
    ImageStkPtr fs = nullptr;
    const SliderPtr sr = MakeSlider(fs);
    ASSERT_NE(sr, nullptr);
    EXPECT_EQ(sr->fs, fs);
    EXPECT_EQ(fs->MsPtr, sr->ms2);  // the bar in front of the track
    EXPECT_EQ(sr->ms2->nextmsclick, sr->ms1);
    EXPECT_EQ(sr->ms1->ms.y1, kMY1);
    EXPECT_EQ(sr->ms2->ms.y1, kMY + kBarH);
    EXPECT_EQ(sr->ms1->entrycallproc, &SliderAction);
    EXPECT_EQ(sr->ms2->entrycallproc, &SliderAction);
    EXPECT_TRUE(sr->ms1->msactive);
    EXPECT_FALSE(sr->ms1->senseactivate);
    EXPECT_NE(sr->ms2->IPPtr, nullptr);
    EXPECT_EQ(sr->pageA1callproc, &NilUnitProc);
    EXPECT_EQ(sr->slidecallproc, &Slid);
    void* data = nullptr;
    GetUserDataArea(fs, kSliderUserKey, data);
    EXPECT_EQ(data, sr);
    EXPECT_EQ(FindSliderFS(fs, sr->ms1), sr);
    EXPECT_EQ(FindSliderFS(fs, nullptr), nullptr);

    DefineMouseClickArea(fs, 0, 0, 20, 10, true, NilUnitProc, MSClick);
    const MsClickPtr button = fs->MsPtr;
    EXPECT_EQ(FindSliderFS(fs, button), nullptr);
    AddRelatedSliderMS(fs, button, button);  // an unknown slider: nothing
    EXPECT_EQ(sr->relatedms, nullptr);
    AddRelatedSliderMS(fs, sr->ms1, button);
    EXPECT_EQ(FindSliderFS(fs, button), sr);
    AddSliderPageEvent(fs, button, PageUp, PageDown);
    EXPECT_EQ(sr->pageA1callproc, &PageUp);
    EXPECT_EQ(sr->pageA2callproc, &PageDown);
  });
}

TEST_F(SliderTest, RectanglesThatAreEmptyOrLeaveTheFrameAbort) {
  struct Case {
    const char* name;
    uint16_t x, y, x1, y1, mx, my, mx1, my1;
  };
  const uint16_t w = kFX1 - kFX, h = kFY1 - kFY;
  const Case cases[] = {
      {"bar x = x1", 5, 5, 5, 10, 0, 0, 20, 20},
      {"bar y > y1", 5, 10, 8, 9, 0, 0, 20, 20},
      {"track empty", 5, 5, 8, 10, 20, 0, 20, 20},
      {"track my = my1", 5, 5, 8, 10, 0, 20, 20, 20},
      {"bar past the right", 5, 5, uint16_t(w + 1), 10, 0, 0, 20, 20},
      {"bar starts on the right edge", w, 5, uint16_t(w + 2), 10, 0, 0, 20, 20},
      {"bar past the bottom", 5, 5, 8, uint16_t(h + 1), 0, 0, 20, 20},
      {"track past the right", 5, 5, 8, 10, 0, 0, uint16_t(w + 1), 20},
      {"track starts on the bottom", 5, 5, 8, 10, 0, h, 20, uint16_t(h + 1)},
      {"track past the bottom", 5, 5, 8, 10, 0, 0, 20, uint16_t(h + 1)},
      {"wraps past 65535", 65530, 5, 65535, 10, 0, 0, 20, 20},
  };
  for (const Case& c : cases) {
    Remake();
    const int code = RunMenu([&] {
      PushImage(kFX, kFY, kFX1, kFY1);
      DefineSliderArea(StackPtr, c.x, c.y, c.x1, c.y1, c.mx, c.my, c.mx1, c.my1, Slid);
    });
    EXPECT_EQ(code, 249) << c.name;
    EXPECT_EQ(line1, "Program aborted. Inavalid Slider Area Definition") << c.name;
  }
  Remake();  // the frame's own edges are allowed
  EXPECT_EQ(RunMenu([] {
              PushImage(kFX, kFY, kFX1, kFY1);
              DefineSliderArea(StackPtr, 0, 0, kFX1 - kFX, 3, kFX1 - kFX - 1, 0, kFX1 - kFX,
                               kFY1 - kFY, Slid);
            }),
            0);
}

TEST_F(SliderTest, TheBarGoesWhereTheValuesSayAndReadsBack) {
  RunMenu([] {
    ImageStkPtr fs = nullptr;
    const SliderPtr sr = MakeSlider(fs);
    struct Case {
      int32_t range, value;
      int top, readBack;  // the bar's top relative to the track, and the value read back
    };
    const Case cases[] = {
        {59, 0, 0, 0},   {59, 59, 110, 58},  // 110 of 111: the scaling stops one pixel short
        {59, 30, 56, 30}, {59, 100, 110, 58}, // above the range: as the range
        {0, 5, 0, 0},    {111, 111, 111, 111}, {222, 111, 55, 110},
    };
    for (const Case& c : cases) {
      SetSliderRelative(sr, 0, 0, c.range, c.value);
      EXPECT_EQ(sr->ms2->ms.y, kMY + c.top) << c.range << " " << c.value;
      EXPECT_EQ(sr->ms2->ms.y1 - sr->ms2->ms.y, kBarH);
      EXPECT_EQ(BarTopOnScreen(), kFY + kMY + c.top) << c.range << " " << c.value;
      EXPECT_EQ(BarPixels(), kBarH + 1);  // the track shows again where the bar was
      int32_t x = -1, y = -1;
      GetSliderRelative(sr, 0, x, c.range, y);
      EXPECT_EQ(y, c.readBack) << c.range << " " << c.value;
      EXPECT_EQ(x, 0);
    }
    EXPECT_EQ(g_slides, 0);  // placing the bar calls nothing
  });
}

TEST_F(SliderTest, ClicksOnTheTrackJumpTheBar) {
  RunMenu([] {
    ImageStkPtr fs = nullptr;
    const SliderPtr sr = MakeSlider(fs);
    const int16_t mid = kFX + kMX + 6;
    // Below the bar: its lower right corner goes to the click.
    ClickAt(fs, sr->ms1, mid, 150);
    EXPECT_EQ(BarTopOnScreen(), 150 - kBarH);
    EXPECT_EQ(g_slides, 1);
    EXPECT_EQ(g_calledWith, sr->ms2);
    // Above it: its upper left corner goes to the click.
    ClickAt(fs, sr->ms1, mid, 60);
    EXPECT_EQ(BarTopOnScreen(), 60);
    EXPECT_EQ(g_slides, 2);
    // Past the end: the bar stops at the track's end; a click that leaves it there calls nothing.
    ClickAt(fs, sr->ms1, mid, 170);
    EXPECT_EQ(BarTopOnScreen(), kFY + kMY1 - kBarH);
    EXPECT_EQ(g_slides, 3);
    ClickAt(fs, sr->ms1, mid, kFY + kMY1);  // the lower right corner where it is: no move
    EXPECT_EQ(g_slides, 3);
    EXPECT_EQ(BarPixels(), kBarH + 1);
    // A related area (a scroll button) acts as the track.
    DefineMouseClickArea(fs, kMX, 0, kMX1, 10, true, SliderAction, MSClick);
    AddRelatedSliderMS(fs, sr->ms1, fs->MsPtr);
    ClickAt(fs, fs->MsPtr, mid, 40);
    EXPECT_EQ(BarTopOnScreen(), kFY + kMY);
    EXPECT_EQ(g_slides, 4);
  });
}

TEST_F(SliderTest, PageCallbacksTakeTheClicksInsteadOfAJump) {
  RunMenu([] {
    ImageStkPtr fs = nullptr;
    const SliderPtr sr = MakeSlider(fs);
    SetSliderRelative(sr, 0, 0, 10, 5);
    const int top = BarTopOnScreen();
    AddSliderPageEvent(fs, sr->ms1, PageUp, PageDown);
    ClickAt(fs, sr->ms1, kFX + kMX + 6, int16_t(top - 5));
    EXPECT_EQ(g_pageA1, 1);
    EXPECT_EQ(g_calledWith, sr->ms2);
    ClickAt(fs, sr->ms1, kFX + kMX + 6, int16_t(top));  // on the bar's first row: after it
    ClickAt(fs, sr->ms1, kFX + kMX + 6, int16_t(top + 30));
    EXPECT_EQ(g_pageA2, 2);
    EXPECT_EQ(g_slides, 0);
    EXPECT_EQ(BarTopOnScreen(), top);
  });
}

// Feeds the mouse per idle turn: press on the bar, move down in steps, release.
class DragHost : public HostLink {
 public:
  void Idle(double) override {
    MouseHardware& m = TheMachine().Get<MouseHardware>();
    ++turn;
    if (turn == 1) m.Press(kMouseLeft);
    if (turn >= 2 && turn <= 5) m.Move(kFX + kMX + 6, kFY + kMY + 5 + 10 * (turn - 1));
    if (turn == 7) m.Release(kMouseLeft);
    TheMachine().pit().AdvanceVirtual(1);
  }
  int turn = 0;
};

TEST_F(SliderTest, DraggingTheBarMovesItWhereItIsLetGo) {
  RunMenu([this] {
    ImageStkPtr fs = nullptr;
    const SliderPtr sr = MakeSlider(fs);
    Init_PaneIntr();  // the mouse handler keeps the position and buttons the mover reads
    // Without a button held the drag ends where it began: nothing moves, nothing is called.
    Mouse_Buttons = 0;
    ClickAt(fs, sr->ms2, kFX + kMX + 6, kFY + kMY + 5);
    EXPECT_EQ(g_slides, 0);
    EXPECT_EQ(BarTopOnScreen(), kFY + kMY);

    TheMachine().Get<MouseHardware>().Move(kFX + kMX + 6, kFY + kMY + 5);
    for (int i = 0; i < 3; ++i) WaitForInterrupt();
    DragHost host;
    machine->SetHost(&host);
    while (host.turn < 1) WaitForInterrupt();
    ClickAt(fs, sr->ms2, kFX + kMX + 6, kFY + kMY + 5);
    machine->SetHost(nullptr);
    EXPECT_EQ(BarTopOnScreen(), kFY + kMY + 40);
    EXPECT_EQ(sr->ms2->ms.y, kMY + 40);
    EXPECT_EQ(g_slides, 1);
    EXPECT_EQ(BarPixels(), kBarH + 1);
  });
}

TEST_F(SliderTest, AnAreaOfNoSliderAborts) {
  EXPECT_EQ(RunMenu([] {
              PushImage(kFX, kFY, kFX1, kFY1);
              DefineMouseClickArea(StackPtr, 0, 0, 5, 5, true, SliderAction, MSClick);
              SliderAction(StackPtr, StackPtr->MsPtr);
            }),
            234);
  EXPECT_EQ(line1, "Program aborted. Unable to locate slider information");
}

TEST_F(SliderTest, DroppingTheFrameGivesEverythingBack) {
  RunMenu([] {
    ImageStkPtr fs = nullptr;
    PushImage(0, 0, 20, 20);  // the Pane heap and the first frame's sizes set up first
    DropStackImage(StackPtr);
    const uint32_t before = MemAvail();
    const SliderPtr sr = MakeSlider(fs);
    DefineMouseClickArea(fs, 0, 0, 5, 5, true, SliderAction, MSClick);
    AddRelatedSliderMS(fs, sr->ms1, fs->MsPtr);
    DefineMouseClickArea(fs, 6, 0, 9, 5, true, SliderAction, MSClick);
    AddRelatedSliderMS(fs, sr->ms1, fs->MsPtr);
    DropStackImage(fs);
    EXPECT_EQ(MemAvail(), before);
  });
}

}  // namespace
}  // namespace pane
