// Pending events as the event manager runs them around a callback, routines that drop frames
// while the list is walked, the control-break check and the time ticks.
#include "events/PendingEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "events/EventsFixture.h"
#include "platform/bios/Bios.h"
#include "platform/devices/Keyboard.h"

namespace pane {
namespace {

class PendingEventsTest : public testing::EventsTest {};

using testing::Call;
using testing::g_calls;
using testing::Note;

// An event of frame fs with area ms, as the event manager runs it: pending routines, the
// callback, the pending exit.
void Event(ImageStkPtr fs, MsClickPtr ms, void (*callback)(ImageStkPtr) = nullptr) {
  CheckPendingEvents(fs, ms);
  g_calls.push_back({'*', fs, ms});
  if (callback) callback(fs);
  CallPendingExit(fs, ms);
}

MsClickPtr Area(ImageStkPtr fs) {
  DefineMouseClickArea(fs, 0, 0, 10, 10, true, NilUnitProc, MSClick);
  return fs->MsPtr;
}

TEST_F(PendingEventsTest, ARoutineSetInACallbackRunsAtTheEndOfThatEvent) {
  ImageStkPtr f = Frame(0, 0, 100, 100);
  const MsClickPtr a = Area(f);
  Event(f, a, [](ImageStkPtr fs) { SetPendingEvent(fs, Note<'P'>); });
  EXPECT_EQ(g_calls, (std::vector<Call>{{'*', f, a}, {'P', f, nullptr}}));
  EXPECT_EQ(PendStackPtr, nullptr);
}

TEST_F(PendingEventsTest, KeptOpenItSeesTheNextEventsAreaThenRunsAfterIt) {
  ImageStkPtr f = Frame(0, 0, 100, 100);
  const MsClickPtr a = Area(f);
  Event(f, a, [](ImageStkPtr fs) {
    SetPendingEvent(fs, Note<'P'>);
    SetPendingClose(fs, false);
  });
  EXPECT_EQ(g_calls, (std::vector<Call>{{'*', f, a}}));
  g_calls.clear();
  Event(f, a);
  EXPECT_EQ(g_calls, (std::vector<Call>{{'P', f, a}, {'*', f, a}, {'P', f, nullptr}}));
  EXPECT_EQ(PendStackPtr, nullptr);
}

TEST_F(PendingEventsTest, AnEventOfAnotherFrameRunsItFirst) {
  ImageStkPtr f = Frame(0, 0, 100, 100);
  ImageStkPtr g = Frame(200, 0, 300, 100);
  const MsClickPtr b = Area(g);
  SetPendingEvent(f, Note<'P'>);
  SetPendingEvent(f, Note<'Q'>);  // replaces the routine, still one record
  EXPECT_EQ(PendStackPtr->NxtPendPtr, nullptr);
  SetPendingClose(f, false);
  SetPendingEvent(f, Note<'Q'>);
  EXPECT_TRUE(PendStackPtr->PendingClose);  // set again by the second SetPendingEvent
  Event(g, b);
  EXPECT_EQ(g_calls, (std::vector<Call>{{'Q', f, nullptr}, {'*', g, b}}));
  EXPECT_EQ(PendStackPtr, nullptr);
}

TEST_F(PendingEventsTest, ARecordWhoseFrameLeftTheStackGoesWithoutACall) {
  ImageStkPtr f = Frame(0, 0, 100, 100);
  ImageStkPtr g = Frame(200, 0, 300, 100);
  SetPendingEvent(f, Note<'P'>);
  SetPendingEvent(g, Note<'Q'>);
  UnLinkFS(f);
  UnLinkFS(g);
  CheckPendingEvents(nullptr, nullptr);
  EXPECT_EQ(g_calls, std::vector<Call>{});
  EXPECT_EQ(PendStackPtr, nullptr);
  LinkFS(f, StackPtr);  // the record is gone for good
  CheckPendingEvents(nullptr, nullptr);
  EXPECT_EQ(g_calls, std::vector<Call>{});
}

// Routines that drop frames while the list is walked: the walk never reads a record that a
// routine has freed, and a dropped frame's routine is not called.
ImageStkPtr g_victim;
uint16_t DropVictim(ImageStkPtr fs, MsClickPtr ms) {
  g_calls.push_back({'D', fs, ms});
  if (g_victim) {
    const ImageStkPtr v = g_victim;
    g_victim = nullptr;
    DropStackImage(v);
  }
  return 0;
}
uint16_t DropSelf(ImageStkPtr fs, MsClickPtr ms) {
  g_calls.push_back({'S', fs, ms});
  DropStackImage(fs);
  return 0;
}
uint16_t SetForNewFrame(ImageStkPtr fs, MsClickPtr ms) {
  g_calls.push_back({'N', fs, ms});
  SetPendingEvent(g_victim, Note<'X'>);
  return 0;
}

TEST_F(PendingEventsTest, RoutinesThatDropFramesDuringTheWalk) {
  ImageStkPtr f = Frame(0, 0, 10, 10), h = Frame(20, 0, 30, 10), g = Frame(40, 0, 50, 10);
  const MsClickPtr c = Area(g);
  SetPendingEvent(h, Note<'H'>);  // second in the list
  SetPendingEvent(f, DropVictim);  // first: drops h before the walk gets there
  SetPendingEvent(g, DropSelf);    // the target's own routine drops its frame
  g_victim = h;
  const uint32_t before = MemAvail();
  CheckPendingEvents(g, c);
  EXPECT_EQ(g_calls, (std::vector<Call>{{'S', g, c}, {'D', f, nullptr}}));
  EXPECT_EQ(PendStackPtr, nullptr);
  EXPECT_GT(MemAvail(), before);  // h, g and their records went back to the heap
  frames_.clear();
}

TEST_F(PendingEventsTest, ARecordMadeDuringTheWalkWaitsForTheNext) {
  ImageStkPtr f = Frame(0, 0, 10, 10), n = Frame(20, 0, 30, 10), g = Frame(40, 0, 50, 10);
  SetPendingEvent(f, SetForNewFrame);
  g_victim = n;
  CheckPendingEvents(g, nullptr);
  EXPECT_EQ(g_calls, (std::vector<Call>{{'N', f, nullptr}}));
  ASSERT_NE(PendStackPtr, nullptr);
  EXPECT_EQ(PendStackPtr->PendingFS, n);
  CheckPendingEvents(g, nullptr);
  EXPECT_EQ(g_calls.back(), (Call{'X', n, nullptr}));
  g_victim = nullptr;
}

TEST_F(PendingEventsTest, ManyBreaksBeforeACheckRunTheProcedureOnce) {
  SwapPaneIntrOn();
  CheckCtrlBreak();  // no break yet
  SetCtrlBreakFS(Note<'B'>);
  CheckCtrlBreak();
  EXPECT_EQ(g_calls, std::vector<Call>{});
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(kbd().TypeChord("Break"));
    while (DeliverPendingInterrupts()) {
    }
  }
  EXPECT_EQ(CtrlBrkCount, 2);
  CheckCtrlBreak();
  CheckCtrlBreak();
  EXPECT_EQ(g_calls, (std::vector<Call>{{'B', nullptr, nullptr}}));
  EXPECT_EQ(CtrlBreakProc, &NilUnitProc);
  SetCtrlBreakFS(Note<'C'>);  // the flag stays set: the next check runs the new procedure
  CheckCtrlBreak();
  EXPECT_EQ(g_calls.back(), (Call{'C', nullptr, nullptr}));
}

// Time ticks driven by timer records of the hooks' chain.
int g_tickCalls;
uint16_t Tick(ImageStkPtr, MsClickPtr) {
  ++g_tickCalls;
  return 0;
}
// Replaces its record's signature, as a callback that made its tick anew would.
uint16_t Renew(ImageStkPtr, MsClickPtr) {
  ++g_tickCalls;
  for (TimeTickPtr t = TimeStackPtr; t; t = t->nexttimetick)
    if (t->entrycallproc == Renew) ++t->signature;
  return 0;
}

TEST_F(PendingEventsTest, TimeTicksRunWhenTheirTimerFiredAndClearIt) {
  SwapTimerIn();
  TimeFlags fast{nullptr, 2, 2, false, NilTimeCallProc};
  TimeFlags quiet{&fast, 3, 3, false, NilTimeCallProc};
  TimeCodeChain = &quiet;
  TimeTickStk silent{nullptr, &quiet, 0, NilUnitProc, nullptr, nullptr};
  TimeTickStk ticking{&silent, &fast, 0, Tick, nullptr, nullptr};
  TimeStackPtr = &ticking;
  g_tickCalls = 0;
  const uint32_t start = BiosTicks();
  while (BiosTicks() < start + 6) WaitForInterrupt();
  EXPECT_TRUE(fast.TimerFlag);
  EXPECT_TRUE(quiet.TimerFlag);
  CheckCtrlBreak();
  EXPECT_EQ(g_tickCalls, 1);  // however often the timer fired since the last check
  EXPECT_FALSE(fast.TimerFlag);
  EXPECT_FALSE(quiet.TimerFlag);  // a tick without a callback only clears its timer
  CheckCtrlBreak();
  EXPECT_EQ(g_tickCalls, 1);
  TimeCodeChain = nullptr;
  TimeStackPtr = nullptr;
}

TEST_F(PendingEventsTest, ATickThatKeepsReplacingItselfDoesNotHoldTheCheck) {
  TimeFlags idle{nullptr, 1, 1, false, NilTimeCallProc};
  TimeFlags timer{nullptr, 1, 1, true, NilTimeCallProc};
  TimeTickStk second{nullptr, &timer, 0, Renew, nullptr, nullptr};
  TimeTickStk head{&second, &idle, 0, NilUnitProc, nullptr, nullptr};
  TimeStackPtr = &head;
  g_tickCalls = 0;
  CheckCtrlBreak();
  EXPECT_GT(g_tickCalls, 1);   // started again from the head, as after any replacement
  EXPECT_LE(g_tickCalls, 64);  // and bounded
  TimeStackPtr = nullptr;
}

}  // namespace
}  // namespace pane
