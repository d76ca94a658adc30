// Private to IPStacks: reaching a partial's image bytes and moving pixels between images and
// the screen. Each routine brackets its screen access with a freeze of the mouse cursor.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "frames/IPStacks.h"
#include "frames/Rects.h"
#include "graphics/FastGrph.h"

namespace pane::ipimg {

inline Rect RectOf(const ImageSlice* ip) { return {ip->x, ip->y, ip->x1, ip->y1}; }

// The bytes of a block that is in use (VPUse); valid until the next allocation or page-in.
std::span<uint8_t> Bytes(VirtualPtr vp, int32_t size);
// A scratch image of the rectangle's size in the current use level, in use.
VirtualPtr NewScratch(const Rect& r, int32_t& size);
void FreeScratch(VirtualPtr vp);

// The screen rectangle into an image / an image onto the screen at (x, y), the cursor off.
void ScreenToImage(const Rect& r, std::span<uint8_t> image);
void ImageToScreen(uint16_t x, uint16_t y, const Rect& r, std::span<const uint8_t> image);
// The screen rectangle and an image of its size exchanged, but under the rectangles of keep
// (relative to the image), the cursor off.
void ScreenSwap(const Rect& r, std::span<uint8_t> image, std::span<const ImagePart> keep);

// Exchanges the images of two partials of one size: the bytes when a's block is locked,
// otherwise the two virtual pointers.
void ExchangeImages(ImagePartial a, ImagePartial b);

// Marks the blocks in use when they fit in the Pane heap together: the first is brought in
// as VPUse brings it, each further one only when it is in or has room without paging out a
// block marked before it. Otherwise leaves none of them in use and answers false, and the
// caller goes through a scratch image instead.
bool UseAll(std::initializer_list<VirtualPtr> blocks);
bool UseBoth(VirtualPtr a, VirtualPtr b);

// For each overlap piece of ip's rectangle against the shown partials above ip, as
// IPPrepUpdate(ip, ...) would slice it, and the partial O whose save-under the piece stands
// for: the piece's pixels go round a -> b -> O -> a (b takes a's, O takes b's, a takes O's),
// without pushing pieces. a and b have images of ip's rectangle. Each piece goes in one pass
// over its rows when the three images can be in memory at once, otherwise through a scratch
// image of the piece with two images in use at a time.
void CyclePieces(ImagePartial ip, ImagePartial a, ImagePartial b);

// The screen under ip exchanged with ip's image, where a shown partial above covers ip with
// that partial's save-under instead: there the screen shows the partial above and is left as
// it is. Hides a shown partial (afterwards its image holds its picture, the screen and the
// save-unders above what lies under it) and shows a hidden one at its place (the reverse).
// The save-unders go with ip's image in one call when they fit in memory with it, otherwise
// each through a scratch image of its piece.
void ExchangeWithScreen(ImagePartial ip);

// An overlap piece's image := the part of from's image under it / the piece's image into
// the part of to's image under it. Nothing outside either image is touched.
void PieceFrom(ImagePartial piece, ImagePartial from);
void PieceInto(ImagePartial piece, ImagePartial to);

// The overlap pieces of r against the shown partials above stop, as IPStackPartials would
// push them (lowest first), without making them: disjoint rectangles, each with the index in
// owners of the partial whose save-under it stands for. Parts under the pieces of an open
// update are left out.
void CollectPieces(ImagePartial stop, const Rect& r, std::vector<Piece>& pieces,
                   std::vector<ImagePartial>& owners);

}  // namespace pane::ipimg

namespace pane::ipimg {
// The update side's start-up: no open updates.
void ResetUpdates();
}  // namespace pane::ipimg
