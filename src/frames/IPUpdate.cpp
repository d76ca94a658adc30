// Overlap pieces and updates: slicing a region against the partials above, drawing into a
// covered partial (IPPreparePartial .. IPCommitUpdate), and passing pixels between a partial
// and the save-unders of the partials above it.
#include <vector>

#include "frames/IPImages.h"
#include "frames/IPStacks.h"
#include "graphics/FastGrph.h"
#include "input/PaneMouse.h"

namespace pane {

using ipimg::RectOf;

namespace {

constexpr int kOpenPiece = -1;  // marks a piece of an open update while slicing
int OpenUpdates = 0;  // prepares not yet committed
// The cursor states pushed out of a partial's 16-bit mouseshow by prepares nested deeper
// than it holds, latest last; the commits take them back in order.
std::vector<bool> DeepMouseStates;

void PushMouseState(ImagePartial t, bool shown) {
  if (t->preparecount >= kMaxNestedPrepares) DeepMouseStates.push_back((t->mouseshow & 0x8000) != 0);
  t->mouseshow = uint16_t((t->mouseshow << 1) | (shown ? 1 : 0));
}

bool PopMouseState(ImagePartial t) {
  const bool shown = (t->mouseshow & 1) != 0;
  bool top = true;
  if (t->prepareupdate && t->preparecount > kMaxNestedPrepares && !DeepMouseStates.empty()) {
    top = DeepMouseStates.back();
    DeepMouseStates.pop_back();
  }
  t->mouseshow = uint16_t((t->mouseshow >> 1) | (top ? 0x8000 : 0));
  return shown;
}

// Pixels between the screen and the image of p (a piece or its owner) over r, which lies inside
// p's rectangle, within a use level the caller pushed. An open update's freeze already holds
// the cursor off r, so these take no freeze of their own.
void ScreenIntoImage(ImagePartial p, const Rect& r) {
  if (p->Imagesave == nullptr) return;
  VPUse(p->Imagesave);
  const std::span<uint8_t> image = ipimg::Bytes(p->Imagesave, p->Imagesize);
  if (r == RectOf(p))
    GetBitI(r.x, r.y, r.x1, r.y1, image);
  else
    GetIMGPart(r.x, r.y, r.x1, r.y1, uint16_t(r.x - p->x), uint16_t(r.y - p->y), image);
  VPUnUse(p->Imagesave);
}

void ImageOntoScreen(ImagePartial p, const Rect& r) {
  if (p->Imagesave == nullptr) return;
  VPUse(p->Imagesave);
  const std::span<const uint8_t> image = ipimg::Bytes(p->Imagesave, p->Imagesize);
  if (r == RectOf(p))
    Putbiti(r.x, r.y, image, 0);
  else
    PutIMGPart(uint16_t(r.x - p->x), uint16_t(r.y - p->y), uint16_t(r.x1 - p->x),
               uint16_t(r.y1 - p->y), image, r.x, r.y);
  VPUnUse(p->Imagesave);
}

// The pieces above old, lowest first.
template <class F>
void ForEachPiece(ImagePartial old, F f) {
  for (ImagePartial p = old->nxtptr; p != nullptr;) {
    ImagePartial next = p->nxtptr;
    f(p);
    p = next;
  }
}

}  // namespace

namespace ipimg {
void ResetUpdates() {
  OpenUpdates = 0;
  DeepMouseStates.clear();
}
}  // namespace ipimg

namespace ipimg {

void CollectPieces(ImagePartial stop, const Rect& r, std::vector<Piece>& pieces,
                   std::vector<ImagePartial>& owners) {
  pieces.clear();
  owners.clear();
  // Collect, from the top down: the pieces come out lowest first for the highest partial.
  std::vector<Piece> open;
  for (ImagePartial p = IPStack; p != nullptr && p != stop; p = p->lstptr) {
    Rect o;
    if (!Intersect(r, RectOf(p), o)) continue;
    if (p->ImageActive && p->Imagesave != nullptr) {
      pieces.push_back({o, int(owners.size())});
      owners.push_back(p);
    } else if (!p->ImageActive && p->partialstack != nullptr) {
      // A piece of an update still open: the screen there already shows the pixels being
      // drawn, and that update's commit passes them on. A nested update leaves it alone, or
      // its own commit would put the older pixels back over the newer drawing.
      open.push_back({o, kOpenPiece});
    }
  }
  if (pieces.empty()) return;
  // The open pieces lie highest, so they keep the pixels they share with the others.
  pieces.insert(pieces.end(), open.begin(), open.end());
  MakeDisjoint(pieces);
  std::erase_if(pieces, [](const Piece& pc) { return pc.owner == kOpenPiece; });
}

}  // namespace ipimg

namespace {

// The image sizes of the pieces of one slicing. Every image of one rectangle size has the
// same size, and the pieces come in few sizes: the driver is asked once for each, not once
// for each piece. Kept for one slicing only, in which the mode cannot change.
class PieceSizes {
 public:
  int32_t Of(const Rect& r) {
    const uint16_t w = uint16_t(r.x1 - r.x), h = uint16_t(r.y1 - r.y);
    Entry& e = entries_[((uint32_t(w) << 16 | h) * 2654435761u) >> (32 - kBits)];
    if (!e.known || e.w != w || e.h != h) e = {w, h, BigImageSize(r.x, r.y, r.x1, r.y1), true};
    return e.size;
  }

 private:
  static constexpr unsigned kBits = 4;  // 16 entries, by a multiplicative hash of the size
  struct Entry {
    uint16_t w = 0, h = 0;
    int32_t size = 0;
    bool known = false;
  };
  Entry entries_[1u << kBits];
};

}  // namespace

ImagePartial IPStackPartials(ImagePartial stop, uint16_t x, uint16_t y, uint16_t x1, uint16_t y1) {
  ImagePartial old = IPStack;
  // The lists' room is kept from one slicing to the next, so that a warm slicing allocates
  // nothing for them. Each slicing takes the kept lists as its own for its length: a slicing
  // reached from inside this one (an error procedure called for room, say) finds none kept
  // and makes its own, leaving these whole.
  static std::vector<ImagePartial> keptOwners;
  static std::vector<Piece> keptPieces;
  std::vector<ImagePartial> owners = std::move(keptOwners);
  std::vector<Piece> pieces = std::move(keptPieces);
  ipimg::CollectPieces(stop, {x, y, x1, y1}, pieces, owners);
  PieceSizes sizes;
  for (const Piece& pc : pieces) {
    IPInsert(IPStack, pc.r.x, pc.r.y, pc.r.x1, pc.r.y1);
    ImagePartial piece = IPStack;
    piece->partialstack = owners[std::size_t(pc.owner)];
    piece->Imagesize = sizes.Of(pc.r);
    VPGetMem(piece->Imagesave, piece->Imagesize);
  }
  keptOwners = std::move(owners);
  keptPieces = std::move(pieces);
  return old;
}

void IPPreparePartial(ImagePartial ip, uint16_t x, uint16_t y, uint16_t x1, uint16_t y1) {
  ImagePartial t = IPStack;
  if (t == nullptr) return;  // nothing on the stack: nothing to update
  PushMouseState(t, FreezeMouse(x, y, x1, y1));
  if (ip->nxtptr != nullptr) {
    PushVPlevel();
    ImagePartial old = IPStackPartials(ip, x, y, x1, y1);
    ForEachPiece(old, [](ImagePartial piece) {
      // The piece keeps what the screen shows; the owner's save-under, which is ip's own
      // picture there, goes on the screen. Each piece lies inside r and inside its owner.
      const Rect pr = RectOf(piece);
      ScreenIntoImage(piece, pr);
      ImageOntoScreen(piece->partialstack, pr);
    });
    PopVPlevel();
  }
  t->prepareupdate = true;
  ++t->preparecount;
  ++OpenUpdates;
}

void IPCommitUpdate() {
  // A commit without an open update would pop the partials of the whole stack.
  if (OpenUpdates == 0) return;
  --OpenUpdates;
  // The prepare's freeze still holds the cursor off the pieces.
  PushVPlevel();
  while (IPStack != nullptr && !IPStack->prepareupdate) {
    ImagePartial piece = IPStack;
    // The drawing goes into the owner's save-under, and the piece's image, the picture of
    // the partials above, back on the screen; then the piece, now drawn, is freed as a hidden
    // partial.
    const Rect pr = RectOf(piece);
    ScreenIntoImage(piece->partialstack, pr);
    ImageOntoScreen(piece, pr);
    IPUnlink(piece);
    IPDropPartial(piece);
  }
  PopVPlevel();
  ImagePartial t = IPStack;
  if (t == nullptr) return;
  const bool shown = PopMouseState(t);
  if (t->prepareupdate && --t->preparecount == 0) t->prepareupdate = false;
  UnFreezeMouse(shown);
}

ImagePartial IPPrepPartial(ImagePartial stop, ImagePartial dest, uint16_t x, uint16_t y,
                           uint16_t x1, uint16_t y1) {
  if (stop->nxtptr == nullptr) return IPStack;
  PushVPlevel();
  ImagePartial old = IPStackPartials(stop, x, y, x1, y1);
  ForEachPiece(old, [dest](ImagePartial piece) {
    // The piece takes dest's pixels there, dest the owner's save-under.
    ipimg::PieceFrom(piece, dest);
    IPMerge(piece->partialstack, dest, piece->x, piece->y, piece->x1, piece->y1);
  });
  PopVPlevel();
  return old;
}

ImagePartial IPPrepUpdate(ImagePartial ip, ImagePartial dest) {
  return IPPrepPartial(ip, dest, ip->x, ip->y, ip->x1, ip->y1);
}

void IPCommitImg(ImagePartial base, ImagePartial ip) {
  while (base->nxtptr != nullptr) {
    PushVPlevel();
    ImagePartial piece = IPStack;
    IPMerge(ip, piece->partialstack, piece->x, piece->y, piece->x1, piece->y1);
    ipimg::PieceInto(piece, ip);
    IPPopImage();  // the piece is hidden: nothing is drawn
    PopVPlevel();
  }
}

}  // namespace pane
