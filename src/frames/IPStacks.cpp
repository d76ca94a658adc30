// The partial stack itself: creating, linking and freeing partials, and moving pixels
// between partials' images and the screen.
#include "frames/IPStacks.h"

#include <algorithm>

#include "diag/AbortCodes.h"
#include "diag/Errorlog.h"
#include "frames/IPImages.h"
#include "graphics/FastGrph.h"
#include "input/PaneMouse.h"

namespace pane {

using ipimg::RectOf;

// Orders saved screen rectangles from bottom to top and carries pixels between their blocks and
// the screen. A partial is created unlinked, gets its place through the link routines, and must be
// unlinked before it is freed. The copying routines cut the rectangle to the images concerned and
// then count from each image's own corner. IPStack, the top of the list, is shared with the update
// and move code, which puts pieces on it and pops them.
ImagePartial IPStack = nullptr;

void IPStacksInit() {
  IPStack = nullptr;
  // IPCommitUpdate trusts the count of open updates before it pops pieces, so the count restarts
  // with the stack. Partials still linked are not freed.
  ipimg::ResetUpdates();
}

// ---- Images ---------------------------------------------------------------------------------

namespace ipimg {

std::span<uint8_t> Bytes(VirtualPtr vp, int32_t size) {
  // A block is at least as large as the image it was taken for; never reach past it.
  const int32_t n = std::min(size, vp->MemorySize);
  return {vp->MemoryPtr, vp->MemoryPtr != nullptr ? std::size_t(std::max(n, 0)) : 0};
}

VirtualPtr NewScratch(const Rect& r, int32_t& size) {
  size = BigImageSize(r.x, r.y, r.x1, r.y1);
  VirtualPtr vp = nullptr;
  VPGetMem(vp, size);
  VPUse(vp);
  return vp;
}

void FreeScratch(VirtualPtr vp) {
  VPUnUse(vp);
  VPFreeMem(vp);
}

void ScreenToImage(const Rect& r, std::span<uint8_t> image) {
  const bool shown = FreezeMouse(r.x, r.y, r.x1, r.y1);
  GetBitI(r.x, r.y, r.x1, r.y1, image);
  UnFreezeMouse(shown);
}

void ScreenSwap(const Rect& r, std::span<uint8_t> image, std::span<const ImagePart> keep) {
  const bool shown = FreezeMouse(r.x, r.y, r.x1, r.y1);
  SwapScreenIMG(r.x, r.y, image, keep);
  UnFreezeMouse(shown);
}

// r serves only the mouse freeze. The image is drawn whole from (x, y), so r has to be the area it
// covers.
void ImageToScreen(uint16_t x, uint16_t y, const Rect& r, std::span<const uint8_t> image) {
  const bool shown = FreezeMouse(r.x, r.y, r.x1, r.y1);
  Putbiti(x, y, image, 0);
  UnFreezeMouse(shown);
}

// Swapping the pointers is enough while a's block is unlocked; otherwise each partial keeps its
// block and the bytes change places, up to the smaller size. Imagesize is not exchanged, which
// suits the equal rectangles IPHideImage and IPShowImage pass.
void ExchangeImages(ImagePartial a, ImagePartial b) {
  if (a->Imagesave == nullptr || b->Imagesave == nullptr) return;
  if (!a->Imagesave->MemoryLock) {
    std::swap(a->Imagesave, b->Imagesave);
    return;
  }
  PushVPlevel();
  VPUse(a->Imagesave);
  VPUse(b->Imagesave);
  const int32_t n = std::min(a->Imagesize, b->Imagesize);
  std::span<uint8_t> pa = Bytes(a->Imagesave, n), pb = Bytes(b->Imagesave, n);
  SwapBytes(pa.data(), pb.data(), int32_t(std::min(pa.size(), pb.size())));
  VPUnUse(a->Imagesave);
  VPUnUse(b->Imagesave);
  PopVPlevel();
}

bool UseAll(std::initializer_list<VirtualPtr> blocks) {
  int used = 0;
  for (VirtualPtr b : blocks) {
    // Bringing a later block in must not need room that only paging out an earlier one could
    // make.
    if (used > 0 && b->MemoryPtr == nullptr && VMMaxavail() < b->MemorySize) {
      for (VirtualPtr u : blocks) {
        if (used-- == 0) break;
        VPUnUse(u);
      }
      return false;
    }
    VPUse(b);
    ++used;
  }
  return true;
}

bool UseBoth(VirtualPtr a, VirtualPtr b) {
  return UseAll({a, b});
}

namespace {

// The rectangle r relative to a partial's corner.
struct Within {
  uint16_t x, y, x1, y1;
};
Within RelativeTo(const Rect& r, const ImageSlice* ip) {
  return {uint16_t(r.x - ip->x), uint16_t(r.y - ip->y), uint16_t(r.x1 - ip->x),
          uint16_t(r.y1 - ip->y)};
}

// The cycle of CyclePieces for one piece r without the three images in use at once: o's part
// kept aside in a scratch image, then b's into o, a's into b and the kept part into a. With b
// the same as a, the exchange of ExchangeWithScreen: a's part and o's change places.
void CycleThroughScratch(ImagePartial a, ImagePartial b, ImagePartial o, const Rect& r) {
  PushVPlevel();
  int32_t size = 0;
  VirtualPtr kept = NewScratch(r, size);
  VPUse(o->Imagesave);
  const Within ro = RelativeTo(r, o);
  ExtractIMG(ro.x, ro.y, ro.x1, ro.y1, Bytes(kept, size), Bytes(o->Imagesave, o->Imagesize));
  VPUnUse(o->Imagesave);
  VPUnUse(kept);  // it may page out while the merges need room
  IPMerge(b, o, r.x, r.y, r.x1, r.y1);
  if (a != b) IPMerge(a, b, r.x, r.y, r.x1, r.y1);
  VPUse(a->Imagesave);
  VPUse(kept);
  OverlayIMG(uint16_t(r.x - a->x), uint16_t(r.y - a->y), Bytes(kept, size),
             Bytes(a->Imagesave, a->Imagesize));
  VPUnUse(a->Imagesave);
  FreeScratch(kept);
  PopVPlevel();
}

}  // namespace

void CyclePieces(ImagePartial ip, ImagePartial a, ImagePartial b) {
  if (ip->nxtptr == nullptr || a->Imagesave == nullptr || b->Imagesave == nullptr) return;
  std::vector<Piece> pieces;
  std::vector<ImagePartial> owners;
  CollectPieces(ip, RectOf(ip), pieces, owners);
  if (pieces.empty()) return;
  PushVPlevel();
  bool inUse = false;  // a and b
  // The pieces whose three images are in use, cycled together in one call; their blocks'
  // places are taken only when all of them are in use.
  std::vector<const Piece*> batch;
  std::vector<CyclePart> parts;
  auto flush = [&] {
    if (batch.empty()) return;
    parts.clear();
    for (const Piece* pc : batch) {
      const ImagePartial o = owners[std::size_t(pc->owner)];
      const Within ra = RelativeTo(pc->r, a), rb = RelativeTo(pc->r, b), ro = RelativeTo(pc->r, o);
      parts.push_back({ra.x, ra.y, ra.x1, ra.y1, rb.x, rb.y, Bytes(o->Imagesave, o->Imagesize),
                       ro.x, ro.y});
    }
    CycleIMGParts(Bytes(a->Imagesave, a->Imagesize), Bytes(b->Imagesave, b->Imagesize), parts);
    for (const Piece* pc : batch) VPUnUse(owners[std::size_t(pc->owner)]->Imagesave);
    batch.clear();
  };
  for (const Piece& pc : pieces) {
    const ImagePartial o = owners[std::size_t(pc.owner)];
    if (!inUse) inUse = UseBoth(a->Imagesave, b->Imagesave);
    VirtualPtr ov = o->Imagesave;
    if (inUse && (ov->MemoryPtr != nullptr || VMMaxavail() >= ov->MemorySize)) {
      VPUse(ov);
      batch.push_back(&pc);
      continue;
    }
    // Too little room for the three at once: the pieces so far go round, and this one
    // through a scratch image with none of the others in use.
    flush();
    if (inUse) {
      VPUnUse(b->Imagesave);
      VPUnUse(a->Imagesave);
      inUse = false;
    }
    CycleThroughScratch(a, b, o, pc.r);
  }
  flush();
  if (inUse) {
    VPUnUse(b->Imagesave);
    VPUnUse(a->Imagesave);
  }
  PopVPlevel();
}

namespace {

// What an exchange works in, kept from one to the next so that it allocates nothing.
struct ExchangeScratch {
  std::vector<Piece> pieces;
  std::vector<ImagePartial> owners;
  std::vector<ImagePart> keep;
  std::vector<const Piece*> batch;
  std::vector<SwapPart> parts;
};

ExchangeScratch& TheExchangeScratch() {
  static thread_local ExchangeScratch s;
  return s;
}

}  // namespace

void ExchangeWithScreen(ImagePartial ip) {
  if (ip->Imagesave == nullptr) return;
  ExchangeScratch& sc = TheExchangeScratch();
  std::vector<Piece>& pieces = sc.pieces;
  std::vector<ImagePartial>& owners = sc.owners;
  pieces.clear();
  owners.clear();
  if (ip->nxtptr != nullptr) CollectPieces(ip, RectOf(ip), pieces, owners);
  std::vector<ImagePart>& keep = sc.keep;
  keep.clear();
  for (const Piece& pc : pieces) {
    const Within r = RelativeTo(pc.r, ip);
    keep.push_back({r.x, r.y, r.x1, r.y1});
  }
  PushVPlevel();
  VPUse(ip->Imagesave);
  ScreenSwap(RectOf(ip), Bytes(ip->Imagesave, ip->Imagesize), keep);
  bool inUse = true;
  // The pieces whose save-unders are in use with ip's image, exchanged together in one call;
  // their blocks' places are taken only when all of them are in use.
  std::vector<const Piece*>& batch = sc.batch;
  std::vector<SwapPart>& parts = sc.parts;
  batch.clear();
  auto flush = [&] {
    if (batch.empty()) return;
    parts.clear();
    for (const Piece* pc : batch) {
      const ImagePartial o = owners[std::size_t(pc->owner)];
      const Within ri = RelativeTo(pc->r, ip), ro = RelativeTo(pc->r, o);
      parts.push_back({ri.x, ri.y, ri.x1, ri.y1, Bytes(o->Imagesave, o->Imagesize), ro.x, ro.y});
    }
    SwapIMGParts(Bytes(ip->Imagesave, ip->Imagesize), parts);
    for (const Piece* pc : batch) VPUnUse(owners[std::size_t(pc->owner)]->Imagesave);
    batch.clear();
  };
  for (const Piece& pc : pieces) {
    const ImagePartial o = owners[std::size_t(pc.owner)];
    VirtualPtr ov = o->Imagesave;
    if (ov == nullptr) continue;
    if (!inUse) {
      VPUse(ip->Imagesave);
      inUse = true;
    }
    if (ov->MemoryPtr != nullptr || VMMaxavail() >= ov->MemorySize) {
      VPUse(ov);
      batch.push_back(&pc);
      continue;
    }
    // Too little room for both at once: the pieces so far go across, and this one through a
    // scratch image.
    flush();
    VPUnUse(ip->Imagesave);
    inUse = false;
    CycleThroughScratch(ip, ip, o, pc.r);
  }
  flush();
  if (inUse) VPUnUse(ip->Imagesave);
  PopVPlevel();
}

void PieceFrom(ImagePartial piece, ImagePartial from) {
  if (piece->Imagesave == nullptr || from->Imagesave == nullptr) return;
  Rect r;
  if (!Intersect(RectOf(piece), RectOf(from), r) || !(r == RectOf(piece))) {
    IPMerge(from, piece, piece->x, piece->y, piece->x1, piece->y1);
    return;
  }
  PushVPlevel();
  if (UseBoth(from->Imagesave, piece->Imagesave)) {
    // The piece's image is new: the extract writes its header with its pixels.
    ExtractIMG(uint16_t(r.x - from->x), uint16_t(r.y - from->y), uint16_t(r.x1 - from->x),
               uint16_t(r.y1 - from->y), Bytes(piece->Imagesave, piece->Imagesize),
               Bytes(from->Imagesave, from->Imagesize));
    VPUnUse(piece->Imagesave);
    VPUnUse(from->Imagesave);
  } else {
    // Too little room for both at once: the piece gets its header and pixels through a screen
    // read of its rectangle, then the part of from's image over it.
    VPUse(piece->Imagesave);
    ScreenToImage(r, Bytes(piece->Imagesave, piece->Imagesize));
    VPUnUse(piece->Imagesave);
    IPMerge(from, piece, r.x, r.y, r.x1, r.y1);
  }
  PopVPlevel();
}

void PieceInto(ImagePartial piece, ImagePartial to) {
  IPMerge(piece, to, piece->x, piece->y, piece->x1, piece->y1);
}

}  // namespace ipimg

// ---- Links ----------------------------------------------------------------------------------

void IPSetCoord(ImagePartial ip, uint16_t x, uint16_t y, uint16_t x1, uint16_t y1) {
  // Only the corners change. Imagesize and the saved image stay, so a partial with pixels may be
  // moved this way but not resized.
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

// The neighbours are joined before ip's links are cleared. With both links nil and ip no longer
// the top, a repeated call changes nothing.
void IPUnlink(ImagePartial ip) {
  if (ip == IPStack) IPStack = ip->lstptr;
  if (ip->lstptr != nullptr) ip->lstptr->nxtptr = ip->nxtptr;
  if (ip->nxtptr != nullptr) ip->nxtptr->lstptr = ip->lstptr;
  ip->nxtptr = nullptr;
  ip->lstptr = nullptr;
}

// ---- Creating and freeing -------------------------------------------------------------------

namespace {

// A new partial for the rectangle, unlinked, shown, without image and of no image size.
ImagePartial NewPartial(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1) {
  ImagePartial ip = nullptr;
  CGetMem(ip);
  IPSetCoord(ip, x, y, x1, y1);
  ip->nxtptr = ip->lstptr = ip->nxtIP = ip->partialstack = nullptr;
  ip->ImageActive = true;
  ip->mouseshow = 0xFFFF;
  ip->prepareupdate = false;
  ip->preparecount = 0;
  ip->Imagesize = 0;
  ip->Imagesave = nullptr;
  return ip;
}

}  // namespace

void IPCreateEmptyPartial(ImagePartial& ip, uint16_t x, uint16_t y, uint16_t x1, uint16_t y1) {
  ip = NewPartial(x, y, x1, y1);
  ip->Imagesize = BigImageSize(x, y, x1, y1);
}

// The new partial is not linked. It counts as shown and holds what the screen shows now, so
// dropping it puts those pixels back.
void IPCreatePartial(ImagePartial& ip, uint16_t x, uint16_t y, uint16_t x1, uint16_t y1) {
  PushVPlevel();
  IPCreateEmptyPartial(ip, x, y, x1, y1);
  VPGetMem(ip->Imagesave, ip->Imagesize);
  VPUse(ip->Imagesave);
  ipimg::ScreenToImage(RectOf(ip), ipimg::Bytes(ip->Imagesave, ip->Imagesize));
  VPUnUse(ip->Imagesave);
  PopVPlevel();
}

void IPInsert(ImagePartial below, uint16_t x, uint16_t y, uint16_t x1, uint16_t y1) {
  ImagePartial piece = NewPartial(x, y, x1, y1);
  piece->ImageActive = false;
  piece->partialstack = below != nullptr ? below->partialstack : nullptr;
  IPLink(piece, below);
}

void IPDropPartial(ImagePartial ip) {
  if (ip->Imagesave != nullptr && ip->ImageActive) {
    // Bringing the image in to draw it may page out blocks in use outside: within a level of
    // its own, so that they come back after.
    PushVPlevel();
    VPUse(ip->Imagesave);
    ipimg::ImageToScreen(ip->x, ip->y, RectOf(ip), ipimg::Bytes(ip->Imagesave, ip->Imagesize));
    VPUnUse(ip->Imagesave);
    VPFreeMem(ip->Imagesave);
    PopVPlevel();
  } else if (ip->Imagesave != nullptr) {
    VPFreeMem(ip->Imagesave);  // a hidden partial's image is only given back: nothing pages
  }
  CFreeMem(ip);
}

void IPPushImage(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1) {
  ImagePartial ip = nullptr;
  IPCreatePartial(ip, x, y, x1, y1);
  IPLink(ip, IPStack);
}

void IPPopImage() {
  if (IPStack == nullptr)
    AbortError("Attempting to Pop too many image(s)", abortcode::kPopTooMany);
  ImagePartial ip = IPStack;
  IPUnlink(ip);
  // Only a shown partial with an image puts pixels on the screen, and only then is the cursor
  // kept off its rectangle; a hidden one, as every overlap piece is, goes without a freeze.
  if (!ip->ImageActive || ip->Imagesave == nullptr) {
    IPDropPartial(ip);
    return;
  }
  const bool shown = FreezeMouse(ip->x, ip->y, ip->x1, ip->y1);
  IPDropPartial(ip);
  UnFreezeMouse(shown);
}

// The hide comes first because it needs ip's place in the stack to pass pixels to the partials
// above. It also leaves ip marked hidden, so that IPDropPartial frees the picture without drawing
// it.
void IPDropImage(ImagePartial ip) {
  IPHideImage(ip);
  IPUnlink(ip);
  IPDropPartial(ip);
}

// ---- Pixels between images and the screen ---------------------------------------------------
// The rectangle is cut to the partials' own: nothing outside an image is read or written.

void IPMerge(ImagePartial source, ImagePartial dest, uint16_t x, uint16_t y, uint16_t x1,
             uint16_t y1) {
  if (source->Imagesave == nullptr || dest->Imagesave == nullptr) return;
  Rect r, part;
  if (!Intersect({x, y, x1, y1}, RectOf(source), part) || !Intersect(part, RectOf(dest), r))
    return;
  const Rect from{uint16_t(r.x - source->x), uint16_t(r.y - source->y),
                  uint16_t(r.x1 - source->x), uint16_t(r.y1 - source->y)};
  PushVPlevel();
  if (ipimg::UseBoth(source->Imagesave, dest->Imagesave)) {
    CopyIMG(from.x, from.y, from.x1, from.y1, ipimg::Bytes(source->Imagesave, source->Imagesize),
            uint16_t(r.x - dest->x), uint16_t(r.y - dest->y),
            ipimg::Bytes(dest->Imagesave, dest->Imagesize));
    VPUnUse(dest->Imagesave);
    VPUnUse(source->Imagesave);
    PopVPlevel();
    return;
  }
  // Too little room for both images at once: through a scratch image of the rectangle, with
  // only it and one of the two in use at a time.
  int32_t size = 0;
  VirtualPtr scratch = ipimg::NewScratch(r, size);
  VPUse(source->Imagesave);
  ExtractIMG(from.x, from.y, from.x1, from.y1, ipimg::Bytes(scratch, size),
             ipimg::Bytes(source->Imagesave, source->Imagesize));
  VPUnUse(source->Imagesave);
  VPUse(dest->Imagesave);
  VPUse(scratch);
  OverlayIMG(uint16_t(r.x - dest->x), uint16_t(r.y - dest->y), ipimg::Bytes(scratch, size),
             ipimg::Bytes(dest->Imagesave, dest->Imagesize));
  VPUnUse(dest->Imagesave);
  ipimg::FreeScratch(scratch);
  PopVPlevel();
}

void IPPutPartial(ImagePartial ip, uint16_t x, uint16_t y, uint16_t x1, uint16_t y1) {
  if (ip->Imagesave == nullptr) return;
  Rect r;
  if (!Intersect({x, y, x1, y1}, RectOf(ip), r)) return;
  PushVPlevel();
  VPUse(ip->Imagesave);
  const std::span<const uint8_t> image = ipimg::Bytes(ip->Imagesave, ip->Imagesize);
  const bool shown = FreezeMouse(r.x, r.y, r.x1, r.y1);
  if (r == RectOf(ip))
    Putbiti(r.x, r.y, image, 0);
  else
    PutIMGPart(uint16_t(r.x - ip->x), uint16_t(r.y - ip->y), uint16_t(r.x1 - ip->x),
               uint16_t(r.y1 - ip->y), image, r.x, r.y);
  UnFreezeMouse(shown);
  VPUnUse(ip->Imagesave);
  PopVPlevel();
}

void IPGetPartial(ImagePartial ip, uint16_t x, uint16_t y, uint16_t x1, uint16_t y1) {
  if (ip->Imagesave == nullptr) return;
  Rect r;
  if (!Intersect({x, y, x1, y1}, RectOf(ip), r)) return;
  PushVPlevel();
  VPUse(ip->Imagesave);
  const std::span<uint8_t> image = ipimg::Bytes(ip->Imagesave, ip->Imagesize);
  const bool shown = FreezeMouse(r.x, r.y, r.x1, r.y1);
  if (r == RectOf(ip))
    GetBitI(r.x, r.y, r.x1, r.y1, image);
  else
    GetIMGPart(r.x, r.y, r.x1, r.y1, uint16_t(r.x - ip->x), uint16_t(r.y - ip->y), image);
  UnFreezeMouse(shown);
  VPUnUse(ip->Imagesave);
  PopVPlevel();
}

}  // namespace pane
