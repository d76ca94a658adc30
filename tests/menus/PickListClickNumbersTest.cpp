// The user records of a picklist's click areas are keyed by the areas' click numbers, and
// every redraw of the rows defines new areas: the keys must stay apart from the activated
// list's key, the slider's and each other, whatever the frame's count has reached. A table of
// counts around every boundary the 16-bit count could meet, and hours of keys and scroll
// buttons in the setting of the picklist example.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "graphics/PGraph.h"
#include "menus/PickListFixture.h"
#include "platform/core/Runtime.h"
#include "support/Sanitized.h"
#include "vmem/VirtMem.h"

namespace pane {
namespace {

using testing::kPickModes;
using testing::ModeCaseName;
using testing::Pixels;

// Fewer steps under the sanitizers, so the test stays near five seconds there.
constexpr int kSteps = testing::kSanitized ? 10000 : 100000;

class ClickNumbers : public testing::PickListTest {
 protected:
  void Pass() {
    ImageStkPtr f = nullptr;
    MsClickPtr m = nullptr;
    EventManager(f, m);
  }
  void Key(KeyId k) {
    Tap(k);
    Pass();
  }
  std::vector<int> Screen() const { return Pixels(0, 0, GetMaxX(), GetMaxY()); }

  // Every key of the frame leads where it should: the activated list's key to the list, each
  // shown row's to its item, the slider's parts to the list; the live areas' numbers apart.
  void ExpectKeysApart(const std::string& what) {
    EXPECT_EQ(pick::ActiveListOf(fs), om) << what;
    std::set<uint16_t> numbers;
    int areas = 0;
    for (MsClickPtr ms = fs->MsPtr; ms != nullptr; ms = ms->nextmsclick, ++areas) {
      numbers.insert(ms->ClickNumber);
      EXPECT_LE(ms->ClickNumber, MaxClickNumber) << what;
    }
    EXPECT_EQ(int(numbers.size()), areas) << what;
    for (OptionEPtr oe = om->FirstEntry; oe != nullptr; oe = oe->NextOE) {
      if (oe->entryms == nullptr) continue;
      void* data = nullptr;
      GetUserDataArea(fs, pick::AreaKey(oe->entryms), data);
      EXPECT_EQ(data, oe) << what;
    }
    EXPECT_EQ(pick::ListOfArea(fs, om->slidems), om) << what;
    EXPECT_NE(Slider(), nullptr) << what;
  }
};

// The count set at a boundary, then the keys scroll, page and step the list over it.
TEST_P(ClickNumbers, CountsAroundEveryBoundary) {
  const uint16_t counts[] = {0x0FFE, 0x0FFF, 0x1000, 0x1FFF, 0x2000, 0x2001, 0x3FFF, 0x4000,
                             0x7FFF, 0x8000, 0x9FFF, 0xA000, 0xAFFF, 0xB000, 0xFFFE, 0xFFFF};
  for (const uint16_t count : counts) {
    Remake();
    RunPick([&] {
      GlyphList(66, 1);
      ActivatePicklist(om);
      fs->MsClickCount = count;
      const std::string what = "count " + std::to_string(count);
      const KeyId keys[] = {key::Kp2, key::Kp3, key::Kp9, key::Kp8};  // Down, PgDn, PgUp, Up
      for (int round = 0; round < 3; ++round)
        for (const KeyId k : keys)
          for (int i = 0; i < 9; ++i) {
            Key(k);
            ExpectKeysApart(what);
          }
      EXPECT_EQ(om->selectedOEnum, 1) << what;
      const std::vector<int> left = Screen();
      Redrawn();
      EXPECT_EQ(Screen(), left) << what;
    });
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, ClickNumbers, ::testing::ValuesIn(kPickModes), ModeCaseName);

// The picklist example's screen: EasyPane's background and exit button, a frame with a
// shadow, a list of 40 names in the standard font with a live display above it, Enter as its
// key, and a drop-down field of months beside it.
class ExampleSetting : public ClickNumbers {
 protected:
  static uint16_t Nothing(ImageStkPtr, MsClickPtr) { return 1; }
  static void Shown(OptionMPtr list, bool) {
    const ImageStkPtr f = list->fs;
    const uint16_t x = uint16_t(f->x + 10), y = uint16_t(f->y + 40 - PaneCharHeight() - 6);
    PrepareForPartialUpdate(f, x, y, uint16_t(x + 150), uint16_t(y + PaneCharHeight()));
    FastBar(x, y, uint16_t(x + 150), uint16_t(y + PaneCharHeight()), 15);
    CommitUpdate();
  }
  void MakeExample() {
    EasyOut();
    PushImage(10, 10, uint16_t(GetMaxX() - 10), uint16_t(GetMaxY() - 32));
    fs = StackPtr;
    ShadowBox(fs->x, fs->y, fs->x1, fs->y1);
    SetPaneFont(StandardFont);
    om = CreatePickList(StandardFont);
    for (int i = 1; i <= 40; ++i) {
      std::string s = "Body " + std::to_string(i);
      s.resize(12, ' ');
      DefinePickItem(om, s, Nothing, &picked);
    }
    DefinePicklistArea(fs, 10, 40, 1, 10, om);
    DefineSelectedDisplay(om, Shown);
    ActivatePicklist(om);
    DefineLocalKeyClickArea(fs, nullptr, 28, false, Nothing);
    months = CreatePickList(StandardFont);
    for (int i = 1; i <= 12; ++i) DefinePickItem(months, "Month " + std::to_string(i), Nothing, &month);
    DefinePicklistArea(fs, 190, 40, 3, 1, months);
  }
  struct Held {
    uint32_t memavail;
    int32_t paneavail;
    friend bool operator==(const Held&, const Held&) = default;
  };
  static Held Memory() { return {MemAvail(), VMMaxavail()}; }
  OptionMPtr months = nullptr;
  PString<18> month;
};

// Page Down to the end and Page Up to the start, with a Down and an Up at each end.
TEST_P(ExampleSetting, PagesAndKeysForHours) {
  RunPick([&] {
    MakeExample();
    const Held before = Memory();
    const std::vector<int> start = Screen();
    const uint16_t last = uint16_t(om->numofentries - om->displaynum + 1);
    bool down = true;
    for (int step = 0; step < kSteps; ++step) {
      const uint16_t top = om->CurrentOEnum;
      if (top == last) down = false;
      if (top == 1) down = true;
      Key(down ? key::Kp3 : key::Kp9);
      ASSERT_NE(om->CurrentOEnum, top) << "step " << step;
      ASSERT_EQ(pick::ActiveListOf(fs), om) << "step " << step;
    }
    while (om->CurrentOEnum > 1) Key(key::Kp9);
    Key(key::Kp2);
    EXPECT_EQ(om->selectedOEnum, 2);
    Key(key::Kp8);
    EXPECT_EQ(om->selectedOEnum, 1);
    EXPECT_EQ(Screen(), start);
    EXPECT_EQ(Memory(), before);
  });
}

TEST_P(ExampleSetting, ScrollButtonsForHours) {
  RunPick([&] {
    MakeExample();
    const PickListLayout l = LayOutPlacedList({om->x, om->y, om->x1, om->y1}, om->numofentries,
                                              om->displaynum, MC.OMSliderWidth,
                                              MC.OMSliderheight);
    MoveTo(0, 0);
    Passes(1);
    const Held before = Memory();
    const std::vector<int> start = Screen();
    const int last = om->numofentries - om->displaynum + 1;
    const auto hold = [&](const PickRect& r) {
      MoveTo(SX((r.x + r.x1) / 2), SY((r.y + r.y1) / 2));
      input.Then([this] { hw().Press(kMouseLeft); });
      for (int i = 0; i < last + 2; ++i) input.Then([] {});
      input.Then([this] { hw().Release(kMouseLeft); });
      Passes(2);
    };
    int steps = 0;
    for (bool down = true; steps < kSteps || !down; down = !down) {
      const uint16_t top = om->CurrentOEnum;
      hold(down ? l.down : l.up);
      ASSERT_EQ(om->CurrentOEnum, down ? last : 1) << "after " << steps << " steps";
      steps += std::abs(int(om->CurrentOEnum) - int(top));
    }
    Key(key::Kp2);
    EXPECT_EQ(om->selectedOEnum, 2);
    Key(key::Kp8);
    MoveTo(0, 0);
    Passes(1);
    EXPECT_EQ(Screen(), start);
    EXPECT_EQ(Memory(), before);
  });
}

INSTANTIATE_TEST_SUITE_P(Vga, ExampleSetting, ::testing::Values(kPickModes[0]), ModeCaseName);

}  // namespace
}  // namespace pane
