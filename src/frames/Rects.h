// Rectangle work of the frames, as small pure functions over plain rectangles: the overlap of
// two rectangles, the sweep that makes overlap pieces disjoint, and the bands a large frame
// is cut into. The partial stack and the frame unit apply their answers to their lists.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace pane {

// A rectangle by both corners, both included; x <= x1 and y <= y1.
struct Rect {
  uint16_t x = 0, y = 0, x1 = 0, y1 = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The shared part of a and b in o; false (o untouched) when they share no pixel.
inline bool Intersect(const Rect& a, const Rect& b, Rect& o) {
  if (a.x > b.x1 || b.x > a.x1 || a.y > b.y1 || b.y > a.y1) return false;
  o = {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.x1 < b.x1 ? a.x1 : b.x1, a.y1 < b.y1 ? a.y1 : b.y1};
  return true;
}
// inner lies wholly inside outer.
inline bool Contains(const Rect& outer, const Rect& inner) {
  return outer.x <= inner.x && inner.x1 <= outer.x1 && outer.y <= inner.y && inner.y1 <= outer.y1;
}

// An overlap piece: a rectangle and the index of the partial it stands for.
struct Piece {
  Rect r;
  int owner = 0;
};

// Cuts the pieces, lowest first, until no two share a pixel; where two share pixels the
// higher piece keeps them. A cut piece's parts stay together in the order, just above it.
void MakeDisjoint(std::vector<Piece>& pieces);

// The bands of a rectangle whose image must stay below `limit` bytes (`size` gives the image
// size of a rectangle): a rectangle at or above it is cut at half its height, the upper band
// getting (y1 - y) div 2 rows, and each band again as long as it is too large and has at
// least three rows. Top band first.
std::vector<Rect> Bands(const Rect& r, int32_t limit, const std::function<int32_t(const Rect&)>& size);

}  // namespace pane
