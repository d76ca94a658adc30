// Taking partials off the screen and back, bringing them forward or back, moving them.
#include <algorithm>

#include "frames/IPImages.h"
#include "frames/IPStacks.h"
#include "input/PaneMouse.h"

namespace pane {

namespace {

// The screen under a shown partial without the partial: afterwards `own` holds ip's own
// picture, ip's image what the screen must show with ip gone, and the save-unders of the
// partials above no longer count ip as under them.
// Where a partial above covers ip, the screen shows that partial, its save-under holds ip's
// picture, and ip's holds what lies under ip: the screen's pixels go to ip, ip's to the
// partial above, and its to own.
void TakeOut(ImagePartial ip, ImagePartial& own) {
  IPCreatePartial(own, ip->x, ip->y, ip->x1, ip->y1);
  ipimg::CyclePieces(ip, own, ip);
}

// The reverse, at ip's present place in the stack: ip's image holds what the screen shows
// without ip and `own` its picture. ip's image becomes its save-under, the partials above
// take ip's picture into theirs, and `own` goes on the screen and is freed.
// Where a partial above covers ip: ip's pixels (the screen) go to own, own's (ip's picture)
// to the partial above, and its save-under (what lies under ip) to ip.
void PutIn(ImagePartial ip, ImagePartial own) {
  ipimg::CyclePieces(ip, ip, own);
  IPDropPartial(own);
}

// The corner (x, y) moved back where a rectangle of the size would pass 65535.
void KeepInRange(const ImageSlice* ip, uint16_t& x, uint16_t& y) {
  x = uint16_t(std::min<uint32_t>(x, 0xFFFFu - uint32_t(ip->x1 - ip->x)));
  y = uint16_t(std::min<uint32_t>(y, 0xFFFFu - uint32_t(ip->y1 - ip->y)));
}

void SetCorner(ImagePartial ip, uint16_t x, uint16_t y) {
  IPSetCoord(ip, x, y, uint16_t(x + (ip->x1 - ip->x)), uint16_t(y + (ip->y1 - ip->y)));
}

}  // namespace

void IPHideImage(ImagePartial ip) {
  if (ip->ImageActive && ip->Imagesave != nullptr) {
    PushVPlevel();
    const bool shown = FreezeMouse(ip->x, ip->y, ip->x1, ip->y1);
    ipimg::ExchangeWithScreen(ip);
    UnFreezeMouse(shown);
    PopVPlevel();
  }
  ip->ImageActive = false;
}

void IPShowImage(ImagePartial ip, uint16_t x, uint16_t y) {
  KeepInRange(ip, x, y);
  if (ip->ImageActive) {
    // Already on the screen: its image is a save-under, not a picture to show. Move it.
    IPMoveImage(ip, x, y);
    return;
  }
  if (ip->Imagesave == nullptr) {
    SetCorner(ip, x, y);
    ip->ImageActive = true;
    return;
  }
  PushVPlevel();
  const uint16_t x1 = uint16_t(x + (ip->x1 - ip->x)), y1 = uint16_t(y + (ip->y1 - ip->y));
  const bool shown = FreezeMouse(x, y, x1, y1);
  IPSetCoord(ip, x, y, x1, y1);
  ipimg::ExchangeWithScreen(ip);
  UnFreezeMouse(shown);
  PopVPlevel();
  ip->ImageActive = true;
}

void IPMoveImage(ImagePartial ip, uint16_t x, uint16_t y) {
  KeepInRange(ip, x, y);
  if (x == ip->x && y == ip->y) return;
  if (!ip->ImageActive) {
    SetCorner(ip, x, y);
    return;
  }
  IPHideImage(ip);
  IPShowImage(ip, x, y);
}

void IPRotate(ImagePartial ip, ImagePartial below) {
  if (ip == below || ip->lstptr == below) return;
  PushVPlevel();
  const bool pixels = ip->ImageActive && ip->Imagesave != nullptr;
  bool shown = false;
  ImagePartial own = nullptr;
  if (pixels) {
    shown = FreezeMouse(ip->x, ip->y, ip->x1, ip->y1);
    TakeOut(ip, own);
  }
  IPUnlink(ip);
  if (below != nullptr) {
    IPLink(ip, below);
  } else {
    // To the bottom of the stack (a nil below would otherwise leave ip as the only partial).
    ImagePartial bottom = IPStack;
    while (bottom != nullptr && bottom->lstptr != nullptr) bottom = bottom->lstptr;
    if (bottom != nullptr)
      IPLinkUnder(ip, bottom);
    else
      IPLink(ip, nullptr);
  }
  if (pixels) {
    PutIn(ip, own);
    UnFreezeMouse(shown);
  }
  PopVPlevel();
}

ImagePartial IPGetPartialFront(ImagePartial stop, uint16_t x, uint16_t y, uint16_t x1,
                               uint16_t y1) {
  ImagePartial s = nullptr;
  IPCreatePartial(s, x, y, x1, y1);
  ImagePartial old = IPPrepPartial(stop, s, x, y, x1, y1);
  while (IPStack != old) IPPopImage();
  s->ImageActive = false;
  return s;
}

}  // namespace pane
