// A machine in 640x480x16 with the toolkit's units started as a program starts them, and
// frames made the way the frame stack holds them. Frames here carry no image slices: the
// click areas, key clicks and pending events need only their records on the stack.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <ostream>
#include <vector>

#include "events/ClickAreas.h"
#include "events/EventTargets.h"
#include "events/PaneIntr.h"
#include "events/PaneMouse.h"
#include "events/PendingEvents.h"
#include "frames/IPStacks.h"
#include "frames/PaneUnit.h"
#include "graphics/FastGrph.h"
#include "graphics/GREVGA16.h"
#include "platform/core/Cpu.h"
#include "platform/core/Machine.h"
#include "platform/core/Pit.h"
#include "platform/core/Runtime.h"
#include "platform/devices/Keyboard.h"
#include "platform/devices/video/Video.h"
#include "support/MachineFixture.h"
#include "vmem/VirtMem.h"

namespace pane::testing {

// Callbacks that note who was called with what.
struct Call {
  char who;
  ImageStkPtr fs;
  MsClickPtr ms;
  friend bool operator==(const Call&, const Call&) = default;
  friend std::ostream& operator<<(std::ostream& o, const Call& c) {
    return o << c.who << "(" << static_cast<const void*>(c.fs) << ", "
             << static_cast<const void*>(c.ms) << ")";
  }
};
inline std::vector<Call> g_calls;
template <char Who>
uint16_t Note(ImageStkPtr fs, MsClickPtr ms) {
  g_calls.push_back({Who, fs, ms});
  return 0;
}

// Input that arrives one piece at a time, each when the program next waits with nothing to
// do (as a user's input comes between the program's turns); the clock moves on otherwise.
class SteppedInput : public HostLink {
 public:
  void Then(std::function<void()> step) { steps_.push_back(std::move(step)); }
  bool done() const { return steps_.empty(); }
  std::size_t left() const { return steps_.size(); }
  void Idle(double) override {
    if (steps_.empty()) {
      TheMachine().pit().AdvanceVirtual(1);
      return;
    }
    const auto step = std::move(steps_.front());
    steps_.pop_front();
    step();
  }

 private:
  std::deque<std::function<void()>> steps_;
};

class EventsTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    Boot();
  }
  void Boot() {
    frames_.clear();
    g_calls.clear();
    PaneIntrInit();
    VirtMemInit();
    FastGrphInit();
    ASSERT_EQ(RegisterPGIDriver(GREVGA16Driver()), grOk);
    ASSERT_EQ(SetGraphicMode("VGA640x480x16", ""), grOk);
    ASSERT_EQ(InitVideoMode(), grOk);
    PaneMouseInit();
    IPStacksInit();
    PaneUnitFramesInit();
    ClickAreasInit();
    PendingEventsInit();
    EventTargetsInit();
  }

  // (Public: callbacks of the tests reach them through the running test.)
 public:
  // A frame record linked on top of the stack, with a new frame's values.
  ImageStkPtr Frame(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1) {
    ImageStkPtr fs = nullptr;
    CGetMem(fs);
    std::memset(static_cast<void*>(fs), 0, sizeof(ImageStack));
    fs->x = x, fs->y = y, fs->x1 = x1, fs->y1 = y1;
    fs->movable = fs->autorotate = fs->ImageActive = true;
    fs->RestrictMoveF = fs->MinMaxStretch = XYX1Y1Rec{0, 0, 639, 479};
    fs->Resizecallproc = fs->RedrawCallProc = fs->MSGCallProc = NilUnitProc;
    LinkFS(fs, StackPtr);
    frames_.push_back(fs);
    return fs;
  }
  // Off the stack and freed, with what the events side holds for it.
  void Drop(ImageStkPtr fs) {
    UnLinkFS(fs);
    DropFrameEvents(fs);
    CFreeMem(fs);
    std::erase(frames_, fs);
  }

 protected:
  void TearDown() override {
    if (machine) machine->SetHost(nullptr);
    frames_.clear();
    MachineTest::TearDown();
  }

  KeyboardController& kbd() { return machine->Get<KeyboardController>(); }
  // The key codes of the capture-key chain, head first.
  static std::vector<uint16_t> CaptureKeys() {
    std::vector<uint16_t> codes;
    for (KeyRecPtr k = KeyCodeChain; k != nullptr; k = k->NextKeyFlag) codes.push_back(k->KeyCode);
    return codes;
  }
  static std::vector<uint16_t> Codes(KeyClickPtr kc) {
    std::vector<uint16_t> codes;
    for (; kc != nullptr; kc = kc->nextkeyclick) codes.push_back(kc->keycode);
    return codes;
  }

  // A pixel of the 16-colour screen.
  static int PixelAt(int x, int y) {
    int c = 0;
    for (int p = 0; p < 4; ++p)
      if (VgaPlane(p)[y * 80 + x / 8] & (0x80 >> (x & 7))) c |= 1 << p;
    return c;
  }

  std::vector<ImageStkPtr> frames_;
};

}  // namespace pane::testing
