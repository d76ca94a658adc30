// Hours of scrolling in the book picker. Every redraw of the rows gives them new click areas,
// so the click numbers of the picker's frame go round many times; the list must go on
// answering its keys and buttons, look as a fresh redraw of it does, and give back every byte
// it took.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "app/PickBB.h"
#include "app/fgMisc.h"
#include "menus/PickListFixture.h"
#include "platform/core/Runtime.h"
#include "support/Sanitized.h"
#include "vmem/VirtMem.h"

namespace pane {
namespace {

using testing::ModeCaseName;
using testing::Pixels;

// Fewer steps under the sanitizers, so the test stays near five seconds there.
constexpr int kSteps = testing::kSanitized ? 20000 : 100000;

class LongScroll : public testing::PickListTest {
 protected:
  void MakePicker() {
    PickBBInit();
    fs = NameFrame(-1, 0, 0, 0);
    PickBBDispXY(true, 10, 10);
    PickBB(fs, GENESIS, REVELATION, chinese);
    void* data = nullptr;
    GetUserDataArea(fs, PickBBKey, data);
    om = static_cast<OptionMPtr>(data);
    ASSERT_NE(om, nullptr);
  }
  std::vector<int> Screen() const { return Pixels(0, 0, fgMaxx(), fgMaxy()); }
  void Pass() {
    ImageStkPtr f = nullptr;
    MsClickPtr m = nullptr;
    EventManager(f, m);
  }
  // One key and the event pass that takes it.
  void Key(KeyId k) {
    Tap(k);
    Pass();
  }
  // The memory the picker holds now: the standard heap and the Pane heap.
  struct Held {
    uint32_t memavail;
    int32_t paneavail;
    std::size_t holes;
    friend bool operator==(const Held&, const Held&) = default;
  };
  static Held Memory() {
    return {MemAvail(), VMMaxavail(), InspectPaneHeap().freeList.size()};
  }
  // The screen after the list is drawn afresh as it stands equals the screen as it was left.
  void ExpectFreshRedrawEqual(const char* after) {
    const std::vector<int> left = Screen();
    Redrawn();
    EXPECT_EQ(Screen(), left) << after;
  }
  // The list still has the keys: Down moves the selection by one and Up back.
  void ExpectAnswering(const char* after) {
    const uint16_t sel = om->selectedOEnum;
    Key(sel < om->numofentries ? key::Kp2 : key::Kp8);
    EXPECT_NE(om->selectedOEnum, sel) << after;
    Key(sel < om->numofentries ? key::Kp8 : key::Kp2);
    EXPECT_EQ(om->selectedOEnum, sel) << after;
  }
};

// Down to the last book and Up to the first, over and over: each step past the rows scrolls
// the list by one and defines seven new areas.
TEST_P(LongScroll, KeysUpAndDownForHours) {
  RunPick([&] {
    MakePicker();
    const Held before = Memory();
    const std::vector<int> start = Screen();
    bool down = true;
    for (int step = 0; step < kSteps; ++step) {
      if (down && om->selectedOEnum == om->numofentries) down = false;
      if (!down && om->selectedOEnum == 1) down = true;
      const uint16_t sel = om->selectedOEnum;
      Key(down ? key::Kp2 : key::Kp8);
      ASSERT_EQ(om->selectedOEnum, down ? sel + 1 : sel - 1) << "step " << step;
      ASSERT_EQ(StackPtr, fs);
    }
    ExpectFreshRedrawEqual("the key steps");
    ExpectAnswering("the key steps");
    // Back at the first book at the top, the screen is the one the picker started with.
    while (om->selectedOEnum > 1) Key(key::Kp8);
    EXPECT_EQ(om->CurrentOEnum, 1);
    EXPECT_EQ(Screen(), start);
    EXPECT_EQ(Memory(), before);
  });
}

// The scroll buttons held to the end of the list and back: one row per turn of the button's
// loop, until the release.
TEST_P(LongScroll, ScrollButtonsHeldForHours) {
  RunPick([&] {
    MakePicker();
    const PickListLayout l = LayOutPlacedList({om->x, om->y, om->x1, om->y1}, om->numofentries,
                                              om->displaynum, MC.OMSliderWidth,
                                              MC.OMSliderheight);
    const auto middle = [&](const PickRect& r) {
      return std::pair{SX((r.x + r.x1) / 2), SY((r.y + r.y1) / 2)};
    };
    MoveTo(0, 0);
    Passes(1);
    const Held before = Memory();
    const std::vector<int> start = Screen();
    const int last = om->numofentries - om->displaynum + 1;
    int steps = 0;
    for (bool down = true; steps < kSteps; down = !down) {
      const auto [x, y] = middle(down ? l.down : l.up);
      const uint16_t top = om->CurrentOEnum;
      // Held long enough to reach the end of the list, then let go.
      MoveTo(x, y);
      input.Then([this] { hw().Press(kMouseLeft); });
      for (int i = 0; i < last + 2; ++i) input.Then([] {});
      input.Then([this] { hw().Release(kMouseLeft); });
      Passes(2);
      ASSERT_EQ(om->CurrentOEnum, down ? last : 1) << "after " << steps << " steps";
      steps += std::abs(int(om->CurrentOEnum) - int(top));
      ASSERT_EQ(StackPtr, fs);
    }
    ExpectFreshRedrawEqual("the scroll buttons");
    ExpectAnswering("the scroll buttons");
    if (om->CurrentOEnum != 1) {
      const auto [x, y] = middle(l.up);
      MoveTo(x, y);
      input.Then([this] { hw().Press(kMouseLeft); });
      for (int i = 0; i < last + 2; ++i) input.Then([] {});
      input.Then([this] { hw().Release(kMouseLeft); });
      Passes(2);
    }
    MoveTo(0, 0);
    Passes(1);
    EXPECT_EQ(om->CurrentOEnum, 1);
    EXPECT_EQ(Screen(), start);
    EXPECT_EQ(Memory(), before);
  });
}

INSTANTIATE_TEST_SUITE_P(Picker, LongScroll,
                         ::testing::Values(testing::ModeCase{"VGA640x480x16", AdapterKind::VGA}),
                         ModeCaseName);

}  // namespace
}  // namespace pane
