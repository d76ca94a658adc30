// A machine in 640x480x16 with the toolkit's units started as a program starts them, and
// frames pushed over the screen and dropped as programs do it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <ostream>
#include <vector>

#include "events/ClickAreas.h"
#include "events/EventManager.h"
#include "events/EventTargets.h"
#include "events/PendingEvents.h"
#include "frames/IPStacks.h"
#include "frames/PaneUnit.h"
#include "graphics/FastGrph.h"
#include "graphics/GREVGA16.h"
#include "input/PaneIntr.h"
#include "input/PaneMouse.h"
#include "platform/core/Cpu.h"
#include "platform/core/Machine.h"
#include "platform/core/Pit.h"
#include "platform/core/Runtime.h"
#include "platform/devices/Keyboard.h"
#include "platform/devices/MouseHardware.h"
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
    PushImage(x, y, x1, y1);
    frames_.push_back(StackPtr);
    return StackPtr;
  }
  // Off the stack and freed, with everything it owns.
  void Drop(ImageStkPtr fs) {
    DropStackImage(fs);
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

constexpr uint16_t kBackground = 1;
constexpr uint16_t kFrameColour = 3;

// The toolkit started as a program starts it: hooks in, the event manager with the frame
// mover, Esc as a captured key; a blue screen.
class RunningTest : public EventsTest {
 protected:
  void SetUp() override {
    EventsTest::SetUp();
    PaneUnitEventsInit();
    Init_PaneIntr();
    SetMouseMinMax(0, 0, 639, 479);
    DefineGlobalKeyClickArea(nullptr, nullptr, 1, false, NilUnitProc);  // Esc, as at start-up
    FastBar(0, 0, 639, 479, kBackground);
    machine->SetHost(&input);
  }

  // A frame painted in its colour.
  ImageStkPtr Painted(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1) {
    ImageStkPtr fs = Frame(x, y, x1, y1);
    FastBar(x, y, x1, y1, kFrameColour);
    return fs;
  }
  MsClickPtr Area(ImageStkPtr fs, int16_t x, int16_t y, int16_t x1, int16_t y1, Callproc p,
                  bool sense = MSClick) {
    DefineMouseClickArea(fs, x, y, x1, y1, true, p, sense);
    return fs->MsPtr;
  }

  MouseHardware& hw() { return TheMouseHardware(); }
  void Deliver() {
    while (IrqPending(12) || hw().queued()) WaitForInterrupt();
  }
  void MoveTo(int x, int y) {
    hw().Move(x, y);
    Deliver();
  }
  void Press(uint8_t b) {
    hw().Press(b);
    Deliver();
  }
  void Release(uint8_t b) {
    hw().Release(b);
    Deliver();
  }
  void Tap(KeyId k) {
    kbd().Tap(k);
    while (DeliverPendingInterrupts()) {
    }
  }
  uint16_t Pass() { return EventManager(fs_, ms_); }

  ImageStkPtr fs_ = nullptr;
  MsClickPtr ms_ = nullptr;
  SteppedInput input;
};

}  // namespace pane::testing
