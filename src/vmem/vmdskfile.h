// The disk storage file: the swap file of the virtual store, a temporary DOS file named by
// virtname, created new (never an existing file), and deleted when it is closed. Writes and
// reads go through DOS in pieces of at most DSKPieceBytes and DSKReadPieceBytes, each as much
// as one DOS call moves in whole sectors: every call costs the host a system call, so the
// fewer the better. A small read inside one 512-byte sector is served from the file's sector
// buffer, which holds the sector a small read went to last as the file has it (every write
// through the store keeps it so): the virtual heap reads its block headers there again and
// again. Every operation sets VMMStatus
// (8000 + the DOS error code on an I/O error). The unit's exit procedure, installed by the
// first open, closes and deletes every swap file still open.
//
// Records live on the standard heap (host pointers into machine memory); buffers are far
// pointers into the machine's memory.
#pragma once

#include <cstdint>

#include "platform/dos/Dos.h"
#include "platform/core/Memory.h"
#include "platform/core/PString.h"

namespace pane {

constexpr uint16_t DskTemporary = 2;  // created new, deleted when closed
constexpr int32_t DSKPieceBytes = 65024;      // 127 sectors of 512 bytes
constexpr int32_t DSKReadPieceBytes = 65024;  // 127 sectors of 512 bytes
constexpr int32_t DSKSectorBytes = 512;

struct DSKFileRec;
using DSKFile = DSKFileRec*;
struct DSKFileRec {
  DSKFile nxtdskfile;
  FileRec Handle;  // an untyped file with record size 1
  int32_t maxsize;
  PString<80> filename;
  uint16_t fileattribute;
  uint8_t* sector;      // DSKSectorBytes of the standard heap; nil when none could be had
  int32_t sectorAt;     // the file position of the sector it holds, -1 when it holds none
  int32_t sectorBytes;  // how many of the sector's bytes the file has (fewer at its end)
};

// The mode new swap files get.
extern uint16_t DSKFileMode;
// The open disk files, newest first.
extern DSKFile DSKFileList;

// Creates a new swap file (its name from virtname) on a drive with at least minfree bytes
// free; nil and VMMStatus 8501 (not enough room) or 8000 + the DOS error on failure.
DSKFile DSKOpen(int32_t minfree, int32_t maxsize);
// 8500 when pos lies beyond maxsize.
void DSKSeek(DSKFile f, int32_t pos);
void DSKBlockRead(DSKFile f, FarPtr buf, int32_t count);
// 8500 when the write would end beyond maxsize.
void DSKBlockWrite(DSKFile f, FarPtr buf, int32_t count);
// Unlinks, closes and deletes the file, frees the record.
void DSKClose(DSKFile f);
int32_t DSKFileSize(DSKFile f);

// The unit's start-up state, for a new machine in the same process.
void vmdskfileInit();

}  // namespace pane
