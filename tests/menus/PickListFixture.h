// A machine running the toolkit as a program does (EasyPane on the adapter of the case), a
// frame holding a picklist of glyph-font items, and a user's mouse and keys driven through
// the event manager.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/pgcfont.h"
#include "events/ClickAreas.h"
#include "events/EventManager.h"
#include "events/EventsFixture.h"
#include "menus/PaneSpec.h"
#include "menus/PickList.h"
#include "menus/PickListParts.h"
#include "platform/core/Cpu.h"
#include "platform/devices/Keyboard.h"
#include "platform/devices/MouseHardware.h"
#include "shell/PaneMain.h"
#include "text/PaneText.h"
#include "text/TextFixture.h"

namespace pane::testing {

inline const ModeCase kPickModes[] = {
    {"VGA640x480x16", AdapterKind::VGA},
    {"HERC720x348x2", AdapterKind::Hercules},
};

// The text of item i (from 1): six glyph codes of the Chinese font.
inline std::string GlyphItem(int i) {
  std::string s;
  for (int c = 0; c < 6; ++c) s += char(94 + (i * 7 + c * 3) % 140);
  return s;
}

class PickListTest : public MachineTest, public ::testing::WithParamInterface<ModeCase> {
 protected:
  PickListTest() { config.adapter = GetParam().adapter; }

  void TearDown() override {
    if (machine) machine->SetHost(nullptr);
    MachineTest::TearDown();
  }

  // Runs the body on EasyPane's screen; the program must not end early.
  void RunPick(const std::function<void()>& body) {
    bool finished = false;
    const int code = Run([&] {
      StartPaneUnits();
      pgcwordsInit();
      pgcfontInit();
      EasyPane();
      machine->SetHost(&input);
      if (!::testing::Test::HasFatalFailure()) body();
      machine->SetHost(nullptr);
      finished = true;
    });
    EXPECT_TRUE(finished) << "ended with " << code << ": " << Console();
  }

 public:
  // The picker's frame at (10, 10) as the book picker makes it, and a list of n glyph items
  // at (10, 35) in it with item sel selected and 7 rows.
  OptionMPtr GlyphList(uint16_t n, uint16_t sel, Callproc item = NilUnitProc) {
    PushImage(10, 10, uint16_t(GetMaxX() - 10), uint16_t(GetMaxY() - 10));
    fs = StackPtr;
    ShadowBox(fs->x, fs->y, fs->x1, fs->y1);
    SetPaneFont(pgcfnt);
    om = CreatePickList(pgcfnt);
    for (int i = 1; i <= n; ++i) DefinePickItem(om, GlyphItem(i), item, &picked);
    DefinePicklistArea(fs, 10, 35, sel, 7, om);
    return om;
  }

  // The numbers of the items that have a click area, in order.
  std::vector<int> Shown() const {
    std::vector<int> v;
    int i = 1;
    for (OptionEPtr oe = om->FirstEntry; oe != nullptr; oe = oe->NextOE, ++i)
      if (oe->entryms != nullptr) v.push_back(i);
    return v;
  }
  static std::vector<int> Range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i <= to; ++i) v.push_back(i);
    return v;
  }
  // The list's rectangle on the screen, its pixels.
  std::vector<int> ListPixels() const {
    return Pixels(fs->x + om->x, fs->y + om->y, fs->x + om->x1, fs->y + om->y1);
  }
  MsClickPtr Bar() const { return om->slidems; }
  SliderPtr Slider() const { return FindSliderFS(fs, om->slidems); }
  // The list drawn afresh as it stands (top and selection kept), for comparison with what
  // an incremental step left.
  std::vector<int> Redrawn() {
    const uint16_t top = om->CurrentOEnum;
    pick::ClearPickItems(fs, om);
    om->CurrentOEnum = top;
    pick::RedrawPickList(fs, om);
    return ListPixels();
  }

  // ---- The user ----
  MouseHardware& hw() { return TheMouseHardware(); }
  void Deliver() {
    while (IrqPending(12) || hw().queued()) WaitForInterrupt();
  }
  void MoveTo(int x, int y) {
    hw().Move(x, y);
    Deliver();
  }
  void Press() {
    hw().Press(kMouseLeft);
    Deliver();
  }
  void Release() {
    hw().Release(kMouseLeft);
    Deliver();
  }
  void Tap(KeyId k) {
    TheMachine().Get<KeyboardController>().Tap(k);
    while (DeliverPendingInterrupts()) {
    }
  }
  // Event passes until the input planned with input.Then is used up and a few more.
  void Passes(int extra = 3) {
    ImageStkPtr f = nullptr;
    MsClickPtr m = nullptr;
    for (int guard = 0; guard < 10000 && (!input.done() || extra-- > 0); ++guard) {
      EventManager(f, m);
      WaitForInterrupt();
    }
  }
  // A screen point of a frame-relative one of the picker's frame.
  int SX(int x) const { return fs->x + x; }
  int SY(int y) const { return fs->y + y; }

  ImageStkPtr fs = nullptr;
  OptionMPtr om = nullptr;
  PString<18> picked;
  SteppedInput input;
};

}  // namespace pane::testing
