// The language runtime a DOS program links with: the standard heap in conventional memory
// (origin, allocation pointer, end, free list, largest free block, total free, the heap
// error function), the chain of exit procedures run by `Halt`, the text console, the
// random generator, the program's static data area, and the timing and sound helpers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Memory.h"

namespace pane {

// ---- Ending the program -------------------------------------------------------------------
// Exit procedures form a chain: a unit saves `ExitProc`, puts its own procedure there, and its
// procedure puts the saved one back before it returns. `Halt` runs the chain, latest first.
using ExitProcedure = void (*)();
extern ExitProcedure ExitProc;
extern int ExitCode;

// Ends the program with the code: the exit procedures run, then the run ends with
// code and 255 as the process's exit status.
[[noreturn]] void Halt(int code = 0);
// Ends the program with a run-time error: like Halt, and "Runtime error N." is printed
// after the exit procedures.
[[noreturn]] void RunError(int code);

// What Halt throws to end the run; only Machine::Run catches it.
struct HaltSignal {
  int code;
};

// ---- The standard heap --------------------------------------------------------------------
// Blocks are handed out in 8-byte units from the free list (first fit, address order) or
// from the top area between HeapPtr and HeapEnd. Free blocks hold their list links in their
// own first 8 bytes: the next free block (far pointer) and the block's size (32 bits).
extern FarPtr HeapOrg;   // lowest address of the heap
extern FarPtr HeapPtr;   // start of the free top area
extern FarPtr HeapEnd;   // end (exclusive) of the heap; a program may lower it
extern FarPtr FreeList;  // first free block below HeapPtr, NilPtr when none

// The heap error function, called when an allocation cannot be met. Its answer: 0 a run-time
// error 203 (heap overflow), 1 the allocation gives nil, 2 try again.
using HeapErrorFunc = int (*)(uint32_t size);
extern HeapErrorFunc HeapError;
constexpr int kHeapErrorFail = 0;
constexpr int kHeapErrorNil = 1;
constexpr int kHeapErrorRetry = 2;

// A block of size bytes; nullptr only when the heap error function answers 1.
void* GetMem(uint32_t size);
// Gives a block back; size must be the size it was taken with. A pointer that is not a
// block of the heap ends the program with run-time error 204 (invalid pointer).
void FreeMem(void* p, uint32_t size);
// The largest block GetMem could hand out now, and the total free bytes.
uint32_t MaxAvail();
uint32_t MemAvail();

// ---- The program's static data ------------------------------------------------------------
// Constant blocks the program carries (fonts, driver images, tables) live at fixed addresses
// in its data segment. Start-up code places them here; the area is never freed.
FarPtr AllocStatic(uint32_t size, uint32_t align = 16);
// Copies bytes into a fresh static block and returns its host pointer.
uint8_t* PlaceStatic(const void* bytes, uint32_t size, uint32_t align = 16);
// The machine whose program this is, as a number no other machine of the process had: a
// unit that placed static blocks or routines keeps the number with them, and places them
// again only in another machine (whose memory is fresh, even at the same host address).
// Inline: units check it on every call that uses such a block.
namespace detail {
extern uint32_t g_machineSerial;
}
inline uint32_t MachineSerial() { return detail::g_machineSerial; }

// ---- The text console ---------------------------------------------------------------------
// Standard output through DOS (handle 1).
void Write(std::string_view s);
void WriteLn(std::string_view s = {});

// ---- Random numbers -----------------------------------------------------------------------
void Randomize();              // seeds from the clock (the BIOS tick count)
uint32_t Random(uint32_t range);  // 0 .. range - 1 (0 when range is 0)
extern uint32_t RandSeed;

// ---- Time and sound -----------------------------------------------------------------------
// Waits ms milliseconds of machine time (interrupts are delivered meanwhile).
void Delay(uint32_t ms);
// Starts the speaker at hz (PIT channel 2, port 61h); NoSound stops it.
void Sound(uint32_t hz);
void NoSound();

// Start-up of the runtime for a run (called by Machine::Run before the program): no run-time
// error yet.
void RuntimeStart();
// Puts the whole runtime back to its start (the machine does, when it is made): no exit
// procedures, an empty heap over the configured conventional memory, no static blocks.
void ResetRuntime();
// The run-time error RunError ended the run with, 0 when none (Machine::Run prints it after
// the exit procedures).
extern int g_runError;

}  // namespace pane
