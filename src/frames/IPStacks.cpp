// The partial stack itself: creating, linking and freeing partials.
#include "frames/IPStacks.h"

#include "events/PaneMouse.h"
#include "graphics/FastGrph.h"

namespace pane {

ImagePartial IPStack = nullptr;

void IPStacksInit() { IPStack = nullptr; }

void IPSetCoord(ImagePartial ip, uint16_t x, uint16_t y, uint16_t x1, uint16_t y1) {
  ip->x = x;
  ip->y = y;
  ip->x1 = x1;
  ip->y1 = y1;
}

void IPLink(ImagePartial ip, ImagePartial below) {
  ip->lstptr = below;
  if (below == nullptr) {
    // An empty stack: ip becomes its only partial.
    ip->nxtptr = nullptr;
    IPStack = ip;
    return;
  }
  ip->nxtptr = below->nxtptr;
  below->nxtptr = ip;
  if (ip->nxtptr != nullptr) ip->nxtptr->lstptr = ip;
  if (below == IPStack) IPStack = ip;
}

void IPLinkUnder(ImagePartial ip, ImagePartial above) {
  if (ip == IPStack) IPStack = ip->lstptr;
  if (above == nullptr) {
    ip->nxtptr = nullptr;
    ip->lstptr = nullptr;
    return;
  }
  ip->nxtptr = above;
  ip->lstptr = above->lstptr;
  above->lstptr = ip;
  if (ip->lstptr != nullptr) ip->lstptr->nxtptr = ip;
}

void IPUnlink(ImagePartial ip) {
  if (ip == IPStack) IPStack = ip->lstptr;
  if (ip->lstptr != nullptr) ip->lstptr->nxtptr = ip->nxtptr;
  if (ip->nxtptr != nullptr) ip->nxtptr->lstptr = ip->lstptr;
  ip->nxtptr = nullptr;
  ip->lstptr = nullptr;
}

}  // namespace pane
