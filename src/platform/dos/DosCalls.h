// The program-side DOS helpers' own pieces, shared by Dos.cpp (environment, search, drives,
// directories, date and time) and DosFileIo.cpp (untyped files): the scratch area in the
// program's static data that strings and buffers pass through, and the calls of interrupt
// 21h with it. Not for use outside src/platform/dos.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/Cpu.h"
#include "platform/core/Memory.h"

namespace pane::doscall {

// The scratch area: two path strings, a DTA, a directory buffer and a data buffer for
// callers whose buffers lie outside machine memory.
constexpr uint32_t kPathA = 0, kPathB = 128, kDta = 256, kDirBuf = 304, kData = 384;
constexpr uint32_t kDataSize = 512, kScratchSize = kData + kDataSize;

FarPtr ScratchPtr(uint32_t offset);
// Places a path in the scratch area as an ASCIIZ string; false when it cannot be a DOS path.
bool PutPath(std::string_view s, uint32_t offset);
// Registers with AX set, and interrupt 21h called with them.
Registers Dos(uint16_t ax);
void Call(Registers& r);
// A call on one path (in DS:DX) that sets InOutRes on failure; nothing while it is set.
void PathCall(std::string_view path, uint16_t ax);

}  // namespace pane::doscall
