// The book picker in a running toolkit: its frame and list where the program puts them, the
// live name box, English and Chinese items, the keys and a click through the event manager,
// and a pick that drops the frame, gives back what it took and calls the finishing routine;
// the program's bottom box in a 16-colour and a two-colour mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/BookpickMain.h"
#include "app/PickBB.h"
#include "app/fgMisc.h"
#include "menus/PickListFixture.h"
#include "platform/core/Runtime.h"

namespace pane {
namespace {

using testing::ModeCaseName;
using testing::Pixels;
using testing::PixelAt;

// Every call of the finishing routine: the frame it was given.
std::vector<ImageStkPtr> g_finished;
uint16_t Finished(ImageStkPtr f, MsClickPtr) {
  g_finished.push_back(f);
  return 0;
}

class PickBBTest : public testing::PickListTest {
 protected:
  // The picker as the program makes it: the full-screen frame, the display at (10, 10).
  void MakePicker(lang L = chinese, bool display = true) {
    PickBBInit();
    g_finished.clear();
    PickBBfinished = Finished;
    fs = NameFrame(-1, 0, 0, 0);
    PickBBDispXY(display, 10, 10);
    PickBB(fs, MATTHEW, REVELATION, L);
    void* data = nullptr;
    GetUserDataArea(fs, PickBBKey, data);
    om = static_cast<OptionMPtr>(data);
    ASSERT_NE(om, nullptr);
  }
  // Item i as the picker makes it: the name padded with spaces to the item length.
  static std::string Item(int i, lang L) {
    std::string s(bbname[Tbn(i)][L].view());
    s.resize(L == chinese ? chineselen : englishlen, ' ');
    return s;
  }
  // The bounding box of the pixels the display draws, found by painting the frame in a
  // colour of its own first.
  PickRect DisplayBox() {
    PrepareForUpdate(fs);
    FastBar(fs->x, fs->y, fs->x1, fs->y1, 4);
    CommitUpdate();
    displayselected(om, false);
    PickRect r{0xFFFF, 0xFFFF, 0, 0};
    for (int y = fs->y; y <= fs->y1; ++y)
      for (int x = fs->x; x <= fs->x1; ++x)
        if (PixelAt(x, y) != testing::Seen(4)) {
          r.x = std::min<uint16_t>(r.x, uint16_t(x));
          r.y = std::min<uint16_t>(r.y, uint16_t(y));
          r.x1 = std::max<uint16_t>(r.x1, uint16_t(x));
          r.y1 = std::max<uint16_t>(r.y1, uint16_t(y));
        }
    return r;
  }
  // The middle of shown row k (from 1) on the screen.
  std::pair<int, int> RowMiddle(int k) const {
    const PickRow row = PickRowOf(pick::RowsArea(om), om->margin, 20, uint16_t(k));
    return {SX((row.rect.x + row.rect.x1) / 2), SY((row.rect.y + row.rect.y1) / 2)};
  }
  void PlanClick(int x, int y) {
    input.Then([=, this] { hw().Move(x, y); });
    input.Then([this] { hw().Press(kMouseLeft); });
    input.Then([this] { hw().Release(kMouseLeft); });
  }
  std::vector<int> Screen() const { return Pixels(0, 0, fgMaxx(), fgMaxy()); }
};

class PickBBVga : public PickBBTest {};
class PickBBModes : public PickBBTest {};

TEST_P(PickBBVga, ChineseInTheProgramsFrame) {
  RunPick([&] {
    PickBBInit();
    EXPECT_EQ(PickBBStr().str(), "");  // nothing picked before PickBB
    MakePicker();
    EXPECT_EQ((PickRect{fs->x, fs->y, fs->x1, fs->y1}), (PickRect{10, 10, 629, 469}));
    EXPECT_EQ(mwt, 16);
    EXPECT_EQ(mht, 17);
    EXPECT_EQ(slen, 6);
    EXPECT_EQ(GetPaneFont(), pgcfnt);  // left selected for the name box and showpick
    // The list at (20, 45)-(150, 187): all 66 books, Genesis selected, 7 rows of 20 pixels.
    EXPECT_EQ((pick::OnScreen(fs, {om->x, om->y, om->x1, om->y1})), (PickRect{20, 45, 150, 187}));
    EXPECT_EQ(om->numofentries, 66);
    EXPECT_EQ(om->selectedOEnum, 1);
    EXPECT_EQ(PickBBStr().str(), Item(1, chinese));
    ASSERT_EQ(Shown(), Range(1, 7));
    int i = 1;
    for (OptionEPtr oe = om->FirstEntry; oe != nullptr; oe = oe->NextOE, ++i) {
      EXPECT_EQ(oe->entryline.str(), Item(i, chinese)) << i;
      EXPECT_EQ(oe->entrycallproc, GetNameProc) << i;
      if (oe->entryms != nullptr) {
        EXPECT_EQ(fs->y + oe->entryms->ms.y, 46 + (i - 1) * 20) << "row " << i;
        EXPECT_EQ(fs->y + oe->entryms->ms.y1, 45 + i * 20) << "row " << i;
      }
    }
    // The slider column x 138..150: its edges dark, the track grey between them.
    for (int y : {80, 120, 150}) {
      EXPECT_EQ(PixelAt(138, y), 0) << y;
      EXPECT_EQ(PixelAt(150, y), 0) << y;
      EXPECT_EQ(PixelAt(144, y), 7) << y;
      EXPECT_NE(PixelAt(137, y), 7) << y;
      EXPECT_NE(PixelAt(151, y), 7) << y;
    }
    EXPECT_EQ(DisplayBox(), (PickRect{20, 20, 116, 37}));
    // The name in colour 1 over its copy in colour 9, on colour 15.
    const std::vector<int> box = Pixels(20, 20, 116, 37);
    EXPECT_EQ(std::set<int>(box.begin(), box.end()), (std::set<int>{1, 9, 15}));
  });
}

TEST_P(PickBBVga, EnglishItemsAndTheirBox) {
  RunPick([&] {
    MakePicker(english);
    EXPECT_EQ(slen, 17);
    EXPECT_EQ(mwt, 8);
    EXPECT_EQ(mht, 14);
    EXPECT_EQ(GetPaneFont(), FONT14);
    EXPECT_EQ(GetOMOE(om, 1)->entryline.str(), "GENESIS          ");
    EXPECT_EQ(GetOMOE(om, 66)->entryline.str(), Item(66, english));
    for (int i = 1; i <= 66; ++i) EXPECT_EQ(GetOMOE(om, uint16_t(i))->entryline.size(), 17u) << i;
    // The list is as wide as its first item in the font, with margins and slider column.
    EXPECT_EQ(om->maxwidth, uint16_t(PaneTextWidth("GENESIS          ")));
    EXPECT_EQ(om->x1 - om->x, PickListWidth(om->maxwidth, om->margin, MC.OMSliderWidth));
    EXPECT_EQ(PickBBStr().str(), "GENESIS          ");
    EXPECT_EQ(DisplayBox(), (PickRect{20, 20, 20 + 136, 20 + 14}));
  });
}

TEST_P(PickBBVga, TheDisplayOffKeepsItsPlaceAndIsNotInstalled) {
  RunPick([&] {
    PickBBInit();
    PickBBDispXY(true, 30, 40);
    PickBBDispXY(false, 5, 6);
    EXPECT_FALSE(dodisplay);
    EXPECT_EQ(dispx, 30);
    EXPECT_EQ(dispy, 40);
    fs = NameFrame(-1, 0, 0, 0);
    PickBB(fs, GENESIS, REVELATION, chinese);
    void* data = nullptr;
    GetUserDataArea(fs, PickBBKey, data);
    om = static_cast<OptionMPtr>(data);
    ASSERT_NE(om, nullptr);
    EXPECT_EQ(om->selecteddisplay, nildisplay);
  });
}

TEST_P(PickBBVga, NameFrameTakesTheCornersGivenUnlessXIsNegative) {
  RunPick([&] {
    const ImageStkPtr a = NameFrame(0, 5, 200, 100);
    EXPECT_EQ((PickRect{a->x, a->y, a->x1, a->y1}), (PickRect{0, 5, 200, 100}));
    EXPECT_EQ(a, StackPtr);
    const ImageStkPtr b = NameFrame(-1, 300, 400, 420);
    EXPECT_EQ((PickRect{b->x, b->y, b->x1, b->y1}), (PickRect{10, 10, 629, 469}));
    EXPECT_EQ(b->lstptr, a);
  });
}

TEST_P(PickBBVga, AnotherLanguageIsARangeCheckError) {
  const int code = Run([&] {
    StartBookpickUnits();
    EasyPane();
    PickBB(NameFrame(-1, 0, 0, 0), GENESIS, REVELATION, pinyin);
  });
  EXPECT_EQ(code, 201) << Console();
}

TEST_P(PickBBModes, TheKeysSelectAndTheNameBoxFollows) {
  RunPick([&] {
    MakePicker();
    const auto box = [&] { return Pixels(20, 20, 20 + 96, 20 + 17); };
    const std::vector<int> genesis = box();
    Tap(key::Kp2);
    Passes(1);
    EXPECT_EQ(om->selectedOEnum, 2);
    EXPECT_EQ(PickBBStr().str(), Item(2, chinese));
    EXPECT_NE(box(), genesis);
    Tap(key::Kp8);
    Passes(1);
    EXPECT_EQ(PickBBStr().str(), Item(1, chinese));
    EXPECT_EQ(box(), genesis);
    EXPECT_TRUE(g_finished.empty());  // moving only selects
  });
}

TEST_P(PickBBModes, EnterPicksDropsTheFrameAndGivesEverythingBack) {
  RunPick([&] {
    PickBBInit();
    DropStackImage(NameFrame(-1, 0, 0, 0));  // the first frame sets up the store of images
    const std::vector<int> under = Screen();
    const uint32_t avail = MemAvail();
    const ImageStkPtr top = StackPtr;
    MakePicker();
    Tap(key::Kp2);
    Passes(1);
    Tap(key::Kp2);
    Passes(1);
    Tap(key::Enter);
    Passes(1);
    ASSERT_EQ(g_finished.size(), 1u);
    EXPECT_EQ(g_finished[0], fs);  // the frame it was, no longer on the stack
    EXPECT_FALSE(FrameExist(fs));
    EXPECT_EQ(StackPtr, top);
    EXPECT_EQ(AnchorOMPtr, nullptr);  // the list went with the frame
    EXPECT_EQ(PickBBStr().str(), Item(3, chinese));
    EXPECT_EQ(Screen(), under);
    EXPECT_EQ(MemAvail(), avail);
    // Enter again: no picker, nothing happens.
    Tap(key::Enter);
    Passes(1);
    EXPECT_EQ(g_finished.size(), 1u);
  });
}

TEST_P(PickBBModes, AClickOnARowPicksAtOnce) {
  RunPick([&] {
    const std::vector<int> under = Screen();
    MakePicker();
    const auto [x, y] = RowMiddle(4);
    PlanClick(x, y);
    Passes();
    ASSERT_EQ(g_finished.size(), 1u);
    EXPECT_FALSE(FrameExist(fs));
    EXPECT_EQ(PickBBStr().str(), Item(4, chinese));
    HideMouse();
    EXPECT_EQ(Screen(), under);
  });
}

TEST_P(PickBBModes, ShowpickWritesTheNameColourZeroOnTheHighestColour) {
  RunPick([&] {
    MakePicker();
    Tap(key::Enter);
    Passes(1);
    showpick(nullptr, nullptr);
    const int maxy = fgMaxy(), maxc = fgGetMaxColor();
    EXPECT_EQ(maxc, ActivePaneMode.MaxColor() >= 15 ? 15 : 1);
    EXPECT_EQ((PickRect{StackPtr->x, StackPtr->y, StackPtr->x1, StackPtr->y1}),
              (PickRect{10, uint16_t(maxy - 70), uint16_t(10 + fgMaxx() / 2), uint16_t(maxy - 10)}));
    // The name's cells from (20, maxy - 55): ink 0 on paper maxc, and nothing but those.
    const std::vector<int> cells = Pixels(20, maxy - 55, 20 + 6 * 16 - 1, maxy - 55 + 16);
    EXPECT_EQ(std::set<int>(cells.begin(), cells.end()), (std::set<int>{0, testing::Seen(uint16_t(maxc))}));
    // The first glyph starts in the first cell, not before it.
    bool inkInFirst = false;
    for (int y = maxy - 55; y <= maxy - 39; ++y) {
      EXPECT_NE(PixelAt(19, y), 0) << y;
      for (int x = 20; x < 36; ++x) inkInFirst |= PixelAt(x, y) == 0;
    }
    EXPECT_TRUE(inkInFirst);
  });
}

// The picker's frame dragged with the right button, then the keys: the focus box that moved
// with the frame goes where the keys take the focus, and the list looks as one drawn afresh
// where the frame now is.
TEST_P(PickBBModes, AMovedPickerKeepsNoBoxBehindTheKeys) {
  struct Move {
    int dx, dy;
  } moves[] = {{1, 0}, {0, 1}, {1, 1}, {-1, 0}, {0, -3}, {2, 3}, {4, 4}, {0, 0}};
  for (const Move mv : moves) {
    Remake();
    RunPick([&] {
      MakePicker();
      const std::string what = "moved by " + std::to_string(mv.dx) + ", " + std::to_string(mv.dy);
      const int x = SX(400), y = fs->y1 - 10;  // the frame's own ground: no area there
      const uint16_t fx = fs->x, fy = fs->y;
      input.Then([=, this] { hw().Move(x, y); });
      input.Then([this] { hw().Press(kMouseRight); });
      input.Then([=, this] { hw().Move(x + mv.dx, y + mv.dy); });
      input.Then([] {});
      input.Then([this] { hw().Release(kMouseRight); });
      Passes();
      ASSERT_EQ(fs->x, fx + mv.dx) << what;
      ASSERT_EQ(fs->y, fy + mv.dy) << what;
      HideMouse();
      // Down, down past the bottom row (the list scrolls), and back up to the first book.
      const struct {
        KeyId key;
        int times;
        uint16_t sel;
      } steps[] = {{key::Kp2, 1, 2}, {key::Kp2, 8, 10}, {key::Kp8, 9, 1}};
      for (const auto& st : steps) {
        for (int i = 0; i < st.times; ++i) {
          Tap(st.key);
          Passes(1);
        }
        ASSERT_EQ(om->selectedOEnum, st.sel) << what;
        const std::vector<int> left = ListPixels();
        EXPECT_EQ(Redrawn(), left) << what << ", at " << st.sel;
      }
    });
  }
}

INSTANTIATE_TEST_SUITE_P(Vga, PickBBVga,
                         ::testing::Values(testing::ModeCase{"VGA640x480x16", AdapterKind::VGA}),
                         ModeCaseName);
INSTANTIATE_TEST_SUITE_P(Modes, PickBBModes, ::testing::ValuesIn(testing::kTextModes),
                         ModeCaseName);

}  // namespace
}  // namespace pane
