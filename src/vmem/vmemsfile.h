// The expanded-memory storage file: a growable file of bytes kept in EMS pages, reached
// through physical page 0 of the page frame as a 16 KB window. Position p lies in logical
// page p div 16384 at offset p mod 16384, the pages of all the file's handles counted in
// chain order. Seeking past the allocated pages adds a handle (preferably EMSgrowthpages
// pages); reads and writes copy through the window in pieces that never cross a page,
// mapping the page of each piece first (the driver moves nothing for the page already
// there, so a run of small transfers in one page costs no copies of the page). Every operation sets VMMStatus. The unit's exit
// procedure, installed by the first open, closes every file still open.
//
// Records live on the standard heap (host pointers into machine memory); buffers are far
// pointers into the machine's memory.
#pragma once

#include <cstdint>

#include "platform/core/Memory.h"

namespace pane {

constexpr int32_t EMSPageBytes = 16384;

struct EMSBlock;
using EMSBlockPtr = EMSBlock*;
struct EMSBlock {
  EMSBlockPtr nextblockptr;
  uint16_t Handle;   // EMS handle
  uint16_t EMSPage;  // pages owned by the handle
};

struct EMSFileRec;
using EMSFile = EMSFileRec*;
struct EMSFileRec {
  EMSFile nxtemsfile;
  uint16_t PageOffset;   // position inside the current 16 KB page
  uint16_t BaseAddress;  // segment of the page frame
  int32_t EMSPosition;
  uint16_t TotalPages;  // pages in all blocks
  EMSBlockPtr RootBlkPtr;
  int32_t maxsize;
  int32_t Maxposition;  // the file's size
};

// Preferred growth step of an EMS file, in pages.
extern uint16_t EMSgrowthpages;
// The open EMS files, newest first.
extern EMSFile EMSFileList;

// A file of (initsize + 16383) div 16384 pages (cut to the free pages); nil and VMMStatus
// 9000 (no driver), 9136 (no free pages) or the driver's status on failure. An open whose
// first mapping fails gives the pages back and leaves no record behind.
EMSFile EMSOpen(int32_t initsize, int32_t maxsize);
// Moves to pos, growing the file when its page lies beyond the file's pages; 9500 when pos
// lies beyond maxsize. The page is mapped by the next read or write.
void EMSSeek(EMSFile f, int32_t pos);
void EMSBlockRead(EMSFile f, FarPtr buf, int32_t count);
void EMSBlockWrite(EMSFile f, FarPtr buf, int32_t count);
// Unlinks the file, gives its pages back and frees its records.
void EMSClose(EMSFile f);
int32_t EMSFileSize(EMSFile f);

// The unit's start-up state, for a new machine in the same process.
void vmemsfileInit();

}  // namespace pane
