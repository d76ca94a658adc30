// IPStacks: the stack of image partials. A partial is a saved rectangle of screen pixels;
// the stack runs from the bottom of the screen (oldest) to the top (`IPStack`). Frames are
// drawn over each other without clipping, and each shown partial keeps what lies under it
// (its save-under). Every hide, show, rotate and move, and every drawing into a covered
// partial (IPPreparePartial .. IPCommitUpdate), passes the right pixels between the screen
// and the save-unders concerned. The unit works on rectangles alone and knows nothing of
// frames.
//
// Images live in virtual blocks, reached only between VPUse/VPAccess and VPUnUse, with
// scratch blocks taken and freed inside one pushed use level. Every pixel move is bracketed
// by FreezeMouse/UnFreezeMouse so the mouse handler never draws into a rectangle that is
// being moved. Nothing here runs at interrupt time.
//
// IPStacksInit is the start-up: an empty stack.
#pragma once

#include <cstdint>

#include "vmem/VirtMem.h"

namespace pane {

struct ImageSlice;
using ImagePartial = ImageSlice*;

// One partial, on the standard heap (sizeof(ImageSlice) bytes; 38 in the 16-bit layout).
struct ImageSlice {
  ImagePartial nxtptr;        // next partial up the stack; nil for the top
  ImagePartial lstptr;        // next partial down; nil for the bottom
  ImagePartial nxtIP;         // next slice of the same frame; nil for the last
  uint16_t x, y, x1, y1;      // the rectangle, corners included
  int32_t Imagesize;          // BigImageSize of the rectangle
  VirtualPtr Imagesave;       // the saved image; nil when the partial keeps no pixels
  bool ImageActive;           // shown: Imagesave is the save-under; hidden: its own picture
  uint16_t mouseshow;         // cursor states of open prepares, bit 0 the latest; FFFFh new
  ImagePartial partialstack;  // an overlap piece's owner
  bool prepareupdate;         // a prepare is open here (where the commit stops)
  uint16_t preparecount;      // prepares open here
};

// The deepest nesting of prepares whose cursor states a partial keeps.
constexpr uint16_t kMaxNestedPrepares = 16;

extern ImagePartial IPStack;  // the top partial; nil when the stack is empty

void IPSetCoord(ImagePartial ip, uint16_t x, uint16_t y, uint16_t x1, uint16_t y1);
// Links ip just above below (below nil: ip becomes the only partial of an empty stack).
void IPLink(ImagePartial ip, ImagePartial below);
// Links ip just below above (above nil leaves ip with both links nil).
void IPLinkUnder(ImagePartial ip, ImagePartial above);
void IPUnlink(ImagePartial ip);
// An overlap piece for the rectangle, owner copied from below's, linked above below.
void IPInsert(ImagePartial below, uint16_t x, uint16_t y, uint16_t x1, uint16_t y1);
// Pushes disjoint overlap pieces of the rectangle against the shown partials above stop, each
// owned by the lowest such partial covering it; returns the partial on top before.
ImagePartial IPStackPartials(ImagePartial stop, uint16_t x, uint16_t y, uint16_t x1, uint16_t y1);
// Copies the rectangle (screen coordinates) from source's image into dest's.
void IPMerge(ImagePartial source, ImagePartial dest, uint16_t x, uint16_t y, uint16_t x1,
             uint16_t y1);
// Saves the screen rectangle in a new shown partial on top of the stack.
void IPPushImage(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1);
// Takes the top partial off, restoring its image if it is shown (1002 on an empty stack).
void IPPopImage();
// Puts the rectangle of ip's image on the screen / copies the screen rectangle into it.
void IPPutPartial(ImagePartial ip, uint16_t x, uint16_t y, uint16_t x1, uint16_t y1);
void IPGetPartial(ImagePartial ip, uint16_t x, uint16_t y, uint16_t x1, uint16_t y1);
// Opens an update of the rectangle of ip: the screen there shows ip's own pixels until the
// matching IPCommitUpdate. Updates nest.
void IPPreparePartial(ImagePartial ip, uint16_t x, uint16_t y, uint16_t x1, uint16_t y1);
void IPCommitUpdate();
ImagePartial IPPrepPartial(ImagePartial stop, ImagePartial dest, uint16_t x, uint16_t y,
                           uint16_t x1, uint16_t y1);
ImagePartial IPPrepUpdate(ImagePartial ip, ImagePartial dest);
void IPCommitImg(ImagePartial base, ImagePartial ip);
// Moves ip to just above below, screen and save-unders following.
void IPRotate(ImagePartial ip, ImagePartial below);
void IPMoveImage(ImagePartial ip, uint16_t x, uint16_t y);
void IPCreateEmptyPartial(ImagePartial& ip, uint16_t x, uint16_t y, uint16_t x1, uint16_t y1);
void IPCreatePartial(ImagePartial& ip, uint16_t x, uint16_t y, uint16_t x1, uint16_t y1);
void IPDropPartial(ImagePartial ip);
void IPDropImage(ImagePartial ip);
// A new hidden partial, not linked, holding the rectangle as it looks without everything
// above stop.
ImagePartial IPGetPartialFront(ImagePartial stop, uint16_t x, uint16_t y, uint16_t x1,
                               uint16_t y1);
void IPHideImage(ImagePartial ip);
void IPShowImage(ImagePartial ip, uint16_t x, uint16_t y);

// The unit's start-up: an empty stack.
void IPStacksInit();

}  // namespace pane
