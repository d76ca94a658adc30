// PaneIntr, its keyboard, timer and control-break side: the toolkit's interrupt hooks.
//
// - Keyboard (09h): keys registered as capture keys (`AddCaptureKey`) are taken before the
//   BIOS sees them and queued in a small ring of their own (`PaneKeyPressed`,
//   `PaneReadkey`) or handed to a routine at interrupt time; other keys go to the BIOS.
// - Timer (08h): counts down the mouse double-press windows and the timer records of
//   `TimeCodeChain`, then passes the tick on to the BIOS.
// - Control-break (1Bh and DOS's 23h): only raises `ControlBreakFlag` and beeps; the program
//   goes on.
// `Init_PaneIntr` swaps every hook in (with the mouse's) and chains the exit procedure that
// swaps them out again at the end of the program.
//
// The mouse side of the unit (cursor, driver handler, double presses) shares `KBMouseBusy`
// and the three double-press windows declared here, and fills `PaneMouseSide` with the
// routines the swap-in, start-up and exit call.
#pragma once

#include <array>
#include <cstdint>

namespace pane {

// ---- Records --------------------------------------------------------------------------------

// A routine called at interrupt time; it must not allocate, call DOS or take long.
using FuncCallProc = bool (*)();
// The routines that stand for "none": always False.
bool NilKeyCallProc();
bool NilTimeCallProc();

struct KeyFlags;
using KeyRecPtr = KeyFlags*;
// A capture key. KeyCode: low byte the scan code to match (a make code matches press and
// release, a break code only the release), high byte the bits of the BIOS shift flags
// (0040:0017) that must all be set (0 matches any state).
struct KeyFlags {
  KeyRecPtr NextKeyFlag;
  bool Repeatkey;  // the keyboard's auto-repeat of this key is honoured
  uint16_t KeyCode;
  // Called at interrupt time when the record's own code comes (the press of a make code, the
  // release of a break code), or NilKeyCallProc to queue the key instead.
  FuncCallProc KeyCall;
};

struct TimeFlags;
using TimeRecPtr = TimeFlags*;
// A timer record: fires every TimerStart ticks (0 means 65536).
struct TimeFlags {
  TimeRecPtr NextTimeFlag;
  uint16_t TimerCount;     // ticks left until it fires
  uint16_t TimerStart;     // the period, reloaded when it fires
  bool TimerFlag;          // set when it fires; cleared by ResetTimerFlag or a True routine
  FuncCallProc TimerCall;  // called when it fires, or NilTimeCallProc
};

// ---- Unit globals ---------------------------------------------------------------------------

constexpr int kPaneKeySlots = 5;  // the ring holds 4 codes: one slot stays free

extern KeyRecPtr KeyCodeChain;   // descending order of KeyCode
extern bool KeyCodeChainBusy;    // the chain is being changed (main flow) or searched (hook)
extern bool ScancodeTable[128];  // a captured key is down, by scan code without bit 7
extern uint16_t kbcode;          // the last byte read from port 60h
extern uint16_t kbcode_striped;  // kbcode without bit 7
extern uint8_t kc, kf;           // scan code and shift mask of the record under test
extern bool scancodefound;
extern bool kbextended;          // an E0h prefix was seen and not yet consumed
extern bool kbspecial;           // inside the Pause sequence (E1h .. C5h)
extern uint16_t* PaneKeyBuffer;  // kPaneKeySlots words on the standard heap
extern uint16_t* KeyBufHead;     // next code to read
extern uint16_t* KeyBufTail;     // next slot to write
extern bool keybrdswapinit;      // the key buffer is allocated
extern bool keybrdswapflag;      // the keyboard hook is in

extern TimeRecPtr TimeCodeChain;  // timer records, a list head for programs
extern bool TimerCheck;           // the timer hook walks TimeCodeChain [True]
extern bool TimerIgnore;          // a walk of TimeCodeChain is running (guards re-entry)
extern bool Timerbusy;            // a walk is running (waited on by TxtCursorFreeze)
extern bool timerswapflag;        // the timer hook is in

extern bool ControlBreakFlag;  // a control-break happened; never cleared
extern uint16_t CtrlBrkCount;  // control-breaks so far
extern bool ctrlbrkswapflag;   // the control-break hook is in
extern bool TxtCursorFlag;     // the text-cursor flag TxtCursorFreeze pauses

// The scan code of each ASCII code 1..127 on the US layout (0: none; [0] unused).
extern const std::array<uint8_t, 128> AsciiScanCode;
// Keyboard steps of the frame mover: plain and with Shift.
extern int16_t KB_XSteps, KB_YSteps, KB_ShftXSteps, KB_ShftYSteps;

// ---- Shared with the mouse side ---------------------------------------------------------------

extern bool KBMouseBusy;  // the cursor lock between the mouse handler and the main flow
// Ticks left in each button's double-press window; the mouse handler reloads them, the
// timer hook counts them down.
extern uint16_t LeftButtonTimeRem, RightButtonTimeRem, MiddleButtonTimeRem;

// The mouse side's routines, set by its start-up before Init_PaneIntr runs. An empty entry
// is skipped (a program without the mouse side).
struct MouseSideProcs {
  void (*swapmousein)() = nullptr;
  void (*swapmouseout)() = nullptr;
  void (*restoreposition)() = nullptr;  // SetMousePosition(Mouse_Xcoord, Mouse_Ycoord)
  void (*standardmask)() = nullptr;     // SetMouseMask(Standard, 0, 0)
};
extern MouseSideProcs PaneMouseSide;

// ---- Operations -----------------------------------------------------------------------------

// Links a new capture key in front of the first record whose KeyCode is not greater.
void AddCaptureKey(uint16_t keycode, bool repeatkey, FuncCallProc call);
// Unlinks and frees the first record with that KeyCode; nothing when there is none.
void DeleteCaptureKey(uint16_t keycode);
// A queued key code is waiting.
bool PaneKeyPressed();
// The oldest queued key code (the record's whole KeyCode); 0 when none is queued.
uint16_t PaneReadkey();
void ResetTimerFlag(TimeRecPtr t);

// Each swap routine does nothing when its hook is already in (or already out). Vectors are
// read and set through DOS.
void swapkeyboardin();
void swapkeyboardout();
void SwapTimerIn();
void SwapTimerOut();
void swapctrlbreakin();
void swapctrlbreakout();
// Control-break, keyboard, timer and mouse in, then the cursor put where the mouse is.
void SwapPaneIntrOn();
// Start-up: SwapPaneIntrOn, the exit procedure chained (once), the standard cursor.
void Init_PaneIntr();
// The unit's start-up: every global back to its initial value, as a freshly loaded program
// has them (a machine made after another one in the same process starts clean), and the
// mouse side's routines emptied: PaneMouseInit, which fills them, runs after it. Run again
// in the same machine, it first takes the hooks out, unchains the exit procedure when it
// is the latest, and gives the key buffer and the capture keys back to the heap. The
// interrupt entries are placed once per machine.
void PaneIntrInit();

// Pause and resume the text-cursor flag; the freeze also waits for a running timer walk.
void TxtCursorFreeze();
void TxtCursorResume();

// The hooks' own work, run by the interrupt entries. KeyboardHook reads port 60h and answers
// True when it consumed the key; tests call them directly at the point that matters.
bool KeyboardHook();
void TimerHook();
void CtrlBreakHook();

}  // namespace pane
