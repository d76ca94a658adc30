#include "input/PaneIntr.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "platform/core/Cpu.h"
#include "platform/core/Memory.h"
#include "platform/core/Runtime.h"
#include "vmem/VirtMem.h"

namespace pane {

KeyRecPtr KeyCodeChain = nullptr;
bool KeyCodeChainBusy = false;
bool ScancodeTable[128] = {};
uint16_t kbcode = 0;
uint16_t kbcode_striped = 0;
uint8_t kc = 0, kf = 0;
bool scancodefound = false;
bool kbextended = false;
bool kbspecial = false;
uint16_t* PaneKeyBuffer = nullptr;
uint16_t* KeyBufHead = nullptr;
uint16_t* KeyBufTail = nullptr;
bool keybrdswapinit = false;
bool keybrdswapflag = false;

TimeRecPtr TimeCodeChain = nullptr;
bool TimerCheck = true;
bool TimerIgnore = false;
bool Timerbusy = false;
bool timerswapflag = false;

bool ControlBreakFlag = false;
uint16_t CtrlBrkCount = 0;
bool ctrlbrkswapflag = false;
bool TxtCursorFlag = false;

int16_t KB_XSteps = 12, KB_YSteps = 8, KB_ShftXSteps = 2, KB_ShftYSteps = 1;

bool KBMouseBusy = false;
uint16_t LeftButtonTimeRem = 0, RightButtonTimeRem = 0, MiddleButtonTimeRem = 0;
MouseSideProcs PaneMouseSide;

namespace {

constexpr std::array<uint8_t, 128> MakeAsciiScanCodes() {
  std::array<uint8_t, 128> t{};
  constexpr std::string_view rows[3] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  constexpr uint8_t rowStart[3] = {0x10, 0x1E, 0x2C};
  for (int row = 0; row < 3; ++row)
    for (std::size_t i = 0; i < rows[row].size(); ++i) {
      const auto sc = uint8_t(rowStart[row] + i);
      const char c = rows[row][i];
      t[uint8_t(c)] = sc;              // lower case
      t[uint8_t(c - 'a' + 'A')] = sc;  // upper case
      t[uint8_t(c - 'a' + 1)] = sc;    // Ctrl+letter
    }
  constexpr std::string_view digits = "1234567890";
  for (std::size_t i = 0; i < digits.size(); ++i) t[uint8_t(digits[i])] = uint8_t(0x02 + i);
  constexpr std::string_view shifted = "!@#$%^&*()";
  for (std::size_t i = 0; i < shifted.size(); ++i) t[uint8_t(shifted[i])] = uint8_t(0x02 + i);
  struct Pair {
    char c;
    uint8_t sc;
  };
  constexpr Pair others[] = {
      {'-', 0x0C},
      {'_', 0x0C},
      {'=', 0x0D},
      {'+', 0x0D},
      {'[', 0x1A},
      {'{', 0x1A},
      {']', 0x1B},
      {'}', 0x1B},
      {';', 0x27},
      {':', 0x27},
      {'\'', 0x28},
      {'"', 0x28},
      {'`', 0x29},
      {'~', 0x29},
      {'\\', 0x2B},
      {'|', 0x2B},
      {',', 0x33},
      {'<', 0x33},
      {'.', 0x34},
      {'>', 0x34},
      {'/', 0x35},
      {'?', 0x35},
      {' ', 0x39},
      // Control codes that have a key of their own win over Ctrl+letter.
      {8, 0x0E},
      {9, 0x0F},
      {10, 0x1C},
      {13, 0x1C},
      {27, 0x01},
      {28, 0x2B},
      {29, 0x1B},
      {30, 0x07},
      {31, 0x0C},
      {127, 0x0E},
  };
  for (const Pair& p : others) t[uint8_t(p.c)] = p.sc;
  t[0] = 0;
  return t;
}

}  // namespace

const std::array<uint8_t, 128> AsciiScanCode = MakeAsciiScanCodes();

namespace {

constexpr uint8_t kKeyboardVector = 0x09;
constexpr uint8_t kTimerVector = 0x08;
constexpr uint8_t kBreakVector = 0x1B;
constexpr uint8_t kCtrlCVector = 0x23;

FarPtr oldKeyboard, oldTimer, oldBreak, oldCtrlC;

// The interrupt entries live in the program's code; they are placed once per machine, in
// the machine with serial entriesIn.
FarPtr keyboardEntry, timerEntry, breakEntry;
uint32_t entriesIn = 0;
// The machine in which the unit last started; 0 before the first start-up.
uint32_t startedIn = 0;

ExitProcedure savedExitProc = nullptr;
bool exitChained = false;
bool savedTxtCursorFlag = false;

bool HasRoutineCall(FuncCallProc p, FuncCallProc nil) {
  return p != nullptr && p != nil;
}

FarPtr GetVector(uint8_t n) {
  Registers r;
  r.ax = uint16_t(0x3500 | n);
  Intr(0x21, r);
  return FarPtr(r.es, r.bx);
}

void SetVector(uint8_t n, FarPtr handler) {
  Registers r;
  r.ax = uint16_t(0x2500 | n);
  r.ds = handler.seg;
  r.dx = handler.ofs;
  Intr(0x21, r);
}

// The keyboard acknowledge of a PC: bit 7 of port 61h set, then the old value back.
void AcknowledgeKeyboard() {
  const uint8_t v = InPort(0x61);
  OutPort(0x61, uint8_t(v | 0x80));
  OutPort(0x61, v);
}

void KeyboardEntry(Registers& r) {
  const Registers saved = r;
  EnableInterrupts();
  if (!KeyboardHook()) {
    CallInterrupt(oldKeyboard, r);  // the BIOS reads the same byte and does its work
    r = saved;
    return;
  }
  AcknowledgeKeyboard();
  DisableInterrupts();
  OutPort(0x20, 0x20);
  r = saved;
}

void TimerEntry(Registers& r) {
  const Registers saved = r;
  TimerHook();                 // interrupts still disabled
  CallInterrupt(oldTimer, r);  // the BIOS counts its time and ends the interrupt
  r = saved;
}

// One entry for 1Bh and 23h. It does not pass the break on, so neither the previous
// break handler nor DOS's Ctrl+C termination runs.
void BreakEntry(Registers& r) {
  EnableInterrupts();
  const Registers saved = r;
  CtrlBreakHook();
  r = saved;
}

void PlaceEntries() {
  if (entriesIn == MachineSerial()) return;
  keyboardEntry = InstallRoutine(CodeArea::Program, KeyboardEntry);
  timerEntry = InstallRoutine(CodeArea::Program, TimerEntry);
  breakEntry = InstallRoutine(CodeArea::Program, BreakEntry);
  entriesIn = MachineSerial();
}

uint16_t* NextSlot(uint16_t* p) {
  ++p;
  return p == PaneKeyBuffer + kPaneKeySlots ? PaneKeyBuffer : p;
}

void QueueKey(uint16_t code) {
  if (!PaneKeyBuffer) return;  // no buffer yet: nothing can be queued
  *KeyBufTail = code;
  KeyBufTail = NextSlot(KeyBufTail);
  if (KeyBufTail == KeyBufHead)  // the ring was full: the new code is dropped
    KeyBufTail = KeyBufTail == PaneKeyBuffer ? PaneKeyBuffer + (kPaneKeySlots - 1) : KeyBufTail - 1;
}

// The main flow's side of the capture-key lock. The keyboard hook never holds it across a
// yield, so the wait ends at once unless the main flow itself holds it.
void LockKeyCodeChain() {
  while (KeyCodeChainBusy) WaitForInterrupt();
  KeyCodeChainBusy = true;
}

void SwapPaneIntrOff() {
  swapctrlbreakout();
  swapkeyboardout();
  SwapTimerOut();
  if (PaneMouseSide.swapmouseout) PaneMouseSide.swapmouseout();
}

void PaneIntrExit() {
  SwapPaneIntrOff();
  exitChained = false;
  ExitProc = savedExitProc;
}

// A start-up again in the machine where the unit started before: the hooks come out, the
// exit procedure is unchained when it is the latest (one chained further down stays, and
// is not chained twice), and the key buffer and capture keys go back to the heap, so that
// nothing of this machine points at the state about to be reset.
void TakeOutOfThisMachine() {
  SwapPaneIntrOff();
  if (exitChained && ExitProc == PaneIntrExit) {
    ExitProc = savedExitProc;
    exitChained = false;
  }
  while (KeyCodeChain) {
    const KeyRecPtr next = KeyCodeChain->NextKeyFlag;
    CFreeMem(KeyCodeChain);
    KeyCodeChain = next;
  }
  if (keybrdswapinit) FreeMem(PaneKeyBuffer, kPaneKeySlots * sizeof(uint16_t));
}

}  // namespace

bool NilKeyCallProc() {
  return false;
}
bool NilTimeCallProc() {
  return false;
}

// ---- Keyboard ---------------------------------------------------------------------------------

bool KeyboardHook() {
  kbcode = InPort(0x60);
  kbcode_striped = kbcode & 0x7F;
  if (kbcode == 0xE0) {
    kbextended = true;
    return false;
  }
  if (kbcode == 0xE1 || kbspecial) {  // the whole Pause sequence goes to the BIOS
    kbspecial = kbcode != 0xC5;
    return false;
  }

  KeyRecPtr found = nullptr;
  scancodefound = false;
  if (!KeyCodeChainBusy) {
    KeyCodeChainBusy = true;
    const uint8_t shifts = PeekB(0x40, 0x17);
    for (KeyRecPtr p = KeyCodeChain; p; p = p->NextKeyFlag) {
      kc = uint8_t(p->KeyCode);
      kf = uint8_t(p->KeyCode >> 8);
      if ((kc == kbcode_striped || kc == kbcode) && (kf & shifts) == kf) {
        found = p;
        scancodefound = true;
        break;
      }
    }
    KeyCodeChainBusy = false;
  }

  const bool release = kbcode & 0x80;
  bool& down = ScancodeTable[kbcode_striped];
  if (!found) {
    if (release) down = false;
    return false;
  }
  const bool makeRecord = !(kc & 0x80);
  if (HasRoutineCall(found->KeyCall, NilKeyCallProc) && kc == kbcode &&
      (!down || found->Repeatkey)) {
    // The press of a make-code record or the release of a break-code record: the routine
    // runs now. A False answer leaves the table alone, so the next repeat calls again.
    if (found->KeyCall()) down = !release;
  } else if (release && makeRecord) {
    down = false;
  } else if (down && !found->Repeatkey && makeRecord) {
    // The keyboard's auto-repeat of a key that does not want it: swallowed.
  } else {
    down = makeRecord;
    QueueKey(found->KeyCode);
  }
  if (kbextended) {  // the BIOS saw the E0h prefix, so it gets this byte too
    kbextended = false;
    return false;
  }
  return true;
}

bool PaneKeyPressed() {
  return KeyBufHead != KeyBufTail;
}

uint16_t PaneReadkey() {
  if (KeyBufHead == KeyBufTail) return 0;
  const uint16_t code = *KeyBufHead;
  KeyBufHead = NextSlot(KeyBufHead);
  return code;
}

void AddCaptureKey(uint16_t keycode, bool repeatkey, FuncCallProc call) {
  LockKeyCodeChain();
  KeyRecPtr prev = nullptr, cur = KeyCodeChain;
  while (cur && cur->KeyCode > keycode) {
    prev = cur;
    cur = cur->NextKeyFlag;
  }
  KeyRecPtr rec = nullptr;
  CGetMem(rec);
  rec->NextKeyFlag = cur;
  rec->Repeatkey = repeatkey;
  rec->KeyCode = keycode;
  rec->KeyCall = call ? call : NilKeyCallProc;
  if (prev)
    prev->NextKeyFlag = rec;
  else
    KeyCodeChain = rec;
  KeyCodeChainBusy = false;
}

void DeleteCaptureKey(uint16_t keycode) {
  LockKeyCodeChain();
  KeyRecPtr prev = nullptr, cur = KeyCodeChain;
  while (cur && cur->KeyCode != keycode) {
    prev = cur;
    cur = cur->NextKeyFlag;
  }
  if (cur) {
    if (prev)
      prev->NextKeyFlag = cur->NextKeyFlag;
    else
      KeyCodeChain = cur->NextKeyFlag;
    CFreeMem(cur);
  }
  KeyCodeChainBusy = false;
}

// ---- Timer ------------------------------------------------------------------------------------

void TimerHook() {
  if (LeftButtonTimeRem) --LeftButtonTimeRem;
  if (RightButtonTimeRem) --RightButtonTimeRem;
  if (MiddleButtonTimeRem) --MiddleButtonTimeRem;
  if (!TimerCheck || TimerIgnore) return;
  Timerbusy = true;
  TimerIgnore = true;
  for (TimeRecPtr t = TimeCodeChain; t; t = t->NextTimeFlag) {
    --t->TimerCount;  // from 0 it passes to 65535: a period of 0 is 65536 ticks
    if (t->TimerCount != 0) continue;
    t->TimerFlag = true;
    t->TimerCount = t->TimerStart;
    if (HasRoutineCall(t->TimerCall, NilTimeCallProc) && t->TimerCall()) t->TimerFlag = false;
  }
  TimerIgnore = false;
  Timerbusy = false;
}

void ResetTimerFlag(TimeRecPtr t) {
  if (t) t->TimerFlag = false;
}

// ---- Control-break ----------------------------------------------------------------------------

void CtrlBreakHook() {
  ControlBreakFlag = true;
  ++CtrlBrkCount;
  Sound(1000);
  Delay(100);
  NoSound();
}

// ---- Swapping ---------------------------------------------------------------------------------

void swapkeyboardin() {
  if (!keybrdswapinit) {
    PaneKeyBuffer = static_cast<uint16_t*>(GetMem(kPaneKeySlots * sizeof(uint16_t)));
    KeyBufHead = KeyBufTail = PaneKeyBuffer;
    keybrdswapinit = PaneKeyBuffer != nullptr;
  }
  if (keybrdswapflag) return;
  std::fill(std::begin(ScancodeTable), std::end(ScancodeTable), false);
  PlaceEntries();
  oldKeyboard = GetVector(kKeyboardVector);
  SetVector(kKeyboardVector, keyboardEntry);
  keybrdswapflag = true;
}

void swapkeyboardout() {
  if (!keybrdswapflag) return;
  SetVector(kKeyboardVector, oldKeyboard);
  keybrdswapflag = false;
}

void SwapTimerIn() {
  if (timerswapflag) return;
  PlaceEntries();
  oldTimer = GetVector(kTimerVector);
  SetVector(kTimerVector, timerEntry);
  timerswapflag = true;
}

void SwapTimerOut() {
  if (!timerswapflag) return;
  SetVector(kTimerVector, oldTimer);
  timerswapflag = false;
}

void swapctrlbreakin() {
  if (ctrlbrkswapflag) return;
  PlaceEntries();
  oldCtrlC = GetVector(kCtrlCVector);
  oldBreak = GetVector(kBreakVector);
  SetVector(kCtrlCVector, breakEntry);
  SetVector(kBreakVector, breakEntry);
  ctrlbrkswapflag = true;
}

void swapctrlbreakout() {
  if (!ctrlbrkswapflag) return;
  SetVector(kCtrlCVector, oldCtrlC);
  SetVector(kBreakVector, oldBreak);
  ctrlbrkswapflag = false;
}

void SwapPaneIntrOn() {
  swapctrlbreakin();
  swapkeyboardin();
  SwapTimerIn();
  if (PaneMouseSide.swapmousein) PaneMouseSide.swapmousein();
  if (PaneMouseSide.restoreposition) PaneMouseSide.restoreposition();
}

void Init_PaneIntr() {
  SwapPaneIntrOn();
  // Chained once: a second chaining would make the exit procedure its own predecessor.
  if (!exitChained) {
    savedExitProc = ExitProc;
    ExitProc = PaneIntrExit;
    exitChained = true;
  }
  if (PaneMouseSide.standardmask) PaneMouseSide.standardmask();
}

void PaneIntrInit() {
  bool keepExit = false;
  if (startedIn == MachineSerial()) {
    TakeOutOfThisMachine();
    keepExit = exitChained;  // still chained further down: it must not be chained twice
  }
  startedIn = MachineSerial();
  KeyCodeChain = nullptr;
  KeyCodeChainBusy = false;
  std::fill(std::begin(ScancodeTable), std::end(ScancodeTable), false);
  kbcode = kbcode_striped = 0;
  kc = kf = 0;
  scancodefound = kbextended = kbspecial = false;
  PaneKeyBuffer = KeyBufHead = KeyBufTail = nullptr;
  keybrdswapinit = keybrdswapflag = false;
  TimeCodeChain = nullptr;
  TimerCheck = true;
  TimerIgnore = Timerbusy = timerswapflag = false;
  ControlBreakFlag = false;
  CtrlBrkCount = 0;
  ctrlbrkswapflag = false;
  TxtCursorFlag = false;
  KB_XSteps = 12;
  KB_YSteps = 8;
  KB_ShftXSteps = 2;
  KB_ShftYSteps = 1;
  KBMouseBusy = false;
  LeftButtonTimeRem = RightButtonTimeRem = MiddleButtonTimeRem = 0;
  oldKeyboard = oldTimer = oldBreak = oldCtrlC = NilPtr;
  if (!keepExit) {
    savedExitProc = nullptr;
    exitChained = false;
  }
  savedTxtCursorFlag = false;
  PaneMouseSide = {};
}

// ---- Text cursor ------------------------------------------------------------------------------

void TxtCursorFreeze() {
  savedTxtCursorFlag = TxtCursorFlag;
  TxtCursorFlag = false;
  while (Timerbusy) WaitForInterrupt();
}

void TxtCursorResume() {
  TxtCursorFlag = savedTxtCursorFlag;
}

}  // namespace pane
