// The extended-memory storage file: a growable file of bytes kept in a chain of XMS blocks.
// Opening takes one block of the initial size; seeking at or past the allocated bytes adds
// a block (preferably XMSsectorsize bytes); reads and writes move between conventional
// memory and the blocks through the XMS driver, an odd byte through the unit's own 2-byte
// buffer so that nothing beyond the caller's buffer is touched. Every operation sets
// VMMStatus. The open files form a list; the unit's exit procedure, installed by the first
// open, closes every file still open and gives its blocks back.
//
// Records live on the standard heap (host pointers into machine memory); buffers are far
// pointers into conventional memory.
#pragma once

#include <cstdint>

#include "platform/core/Memory.h"

namespace pane {

struct XMSBlock;
using XMSBlockPtr = XMSBlock*;
struct XMSBlock {
  XMSBlockPtr nextblockptr;
  uint16_t Handle;   // the XMS handle
  int32_t XMSBytes;  // the block's size
};

struct XMSFileRec;
using XMSFile = XMSFileRec*;
struct XMSFileRec {
  XMSFile nxtxmsfile;      // next open XMS file
  XMSBlockPtr XMSCurrent;  // block holding the current position
  int32_t byteOffset;      // current position inside XMSCurrent
  int32_t XMSPosition;     // current position in the file
  int32_t TotalBytes;      // bytes allocated in all blocks
  XMSBlockPtr RootBlkPtr;  // first block
  int32_t maxsize;         // largest position allowed
  int32_t Maxposition;     // end of the furthest write (the file's size)
};

// Preferred growth step of an XMS file, in bytes.
extern int32_t XMSsectorsize;
// The open XMS files, newest first.
extern XMSFile XMSFileList;

// A file with initsize bytes allocated (cut to the free memory, whole KB); nil and VMMStatus
// 7000 (no driver), 7160 (no memory) or the driver's code on failure.
XMSFile XMSOpen(int32_t initsize, int32_t maxsize);
// Moves to pos, growing the file when pos lies at or beyond its allocated bytes; 7500 when
// pos lies beyond maxsize.
void XMSSeek(XMSFile f, int32_t pos);
// count bytes from the current position into buf; the position moves on by count.
void XMSBlockRead(XMSFile f, FarPtr buf, int32_t count);
// count bytes from buf at the current position, growing the file first.
void XMSBlockWrite(XMSFile f, FarPtr buf, int32_t count);
// Unlinks the file, gives its blocks back and frees its records.
void XMSClose(XMSFile f);
// The end of the furthest write.
int32_t XMSFileSize(XMSFile f);

// The unit's start-up state (no open files, exit procedure not installed, the default
// growth step), for a new machine in the same process.
void vmxmsfileInit();

}  // namespace pane
