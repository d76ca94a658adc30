#include "frames/Rects.h"

#include <algorithm>

namespace pane {

bool Intersect(const Rect& a, const Rect& b, Rect& o) {
  if (a.x > b.x1 || b.x > a.x1 || a.y > b.y1 || b.y > a.y1) return false;
  o = {std::max(a.x, b.x), std::max(a.y, b.y), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
  return true;
}

bool Contains(const Rect& outer, const Rect& inner) {
  return outer.x <= inner.x && inner.x1 <= outer.x1 && outer.y <= inner.y && inner.y1 <= outer.y1;
}

namespace {

enum class Cut { Dropped, Changed, Kept };

// Cuts the lower piece s against o, the part it shares with a higher piece; a new piece that
// comes of it goes in `split` (it lies just above s).
Cut CutAgainst(Rect& s, const Rect& o, Rect& split, bool& hasSplit) {
  hasSplit = false;
  if (o == s) return Cut::Dropped;
  if (o.x == s.x && o.x1 == s.x1) {  // o spans s's width
    if (o.y == s.y) {
      s.y = uint16_t(o.y1 + 1);
    } else if (o.y1 == s.y1) {
      s.y1 = uint16_t(o.y - 1);
    } else {
      split = {s.x, s.y, s.x1, o.y1};
      hasSplit = true;
      s.y = uint16_t(o.y1 + 1);
    }
    return Cut::Changed;
  }
  if (o.y == s.y && o.y1 == s.y1) {  // o spans s's height
    if (o.x == s.x) {
      s.x = uint16_t(o.x1 + 1);
    } else if (o.x1 == s.x1) {
      s.x1 = uint16_t(o.x - 1);
    } else {
      split = {s.x, s.y, o.x1, s.y1};
      hasSplit = true;
      s.x = uint16_t(o.x1 + 1);
    }
    return Cut::Changed;
  }
  // o lies against neither s's width nor its height: cut s across at o's top row, or at its
  // bottom row. The comparisons include o lying on s's own top or bottom row, where a strict
  // test would leave a one-row overlap uncut for ever.
  if (s.y < o.y) {
    split = {s.x, o.y, s.x1, s.y1};
    hasSplit = true;
    s.y1 = uint16_t(o.y - 1);
    return Cut::Changed;
  }
  if (o.y1 < s.y1) {
    split = {s.x, s.y, s.x1, o.y1};
    hasSplit = true;
    s.y = uint16_t(o.y1 + 1);
    return Cut::Changed;
  }
  return Cut::Kept;  // not reached: o inside s is one of the cases above
}

// One sweep: each piece c from the top down to the second-lowest is cut out of every piece
// below it, from the lowest upward. True when a piece was cut.
bool Sweep(std::vector<Piece>& pieces) {
  bool changed = false;
  for (int c = int(pieces.size()) - 1; c >= 1; --c) {
    int s = 0;
    while (s < c) {
      Rect o;
      if (!Intersect(pieces[std::size_t(s)].r, pieces[std::size_t(c)].r, o)) {
        ++s;
        continue;
      }
      Rect split;
      bool hasSplit = false;
      const Cut cut = CutAgainst(pieces[std::size_t(s)].r, o, split, hasSplit);
      if (cut == Cut::Dropped) {
        pieces.erase(pieces.begin() + s);
        --c;
        continue;
      }
      if (cut == Cut::Changed) changed = true;
      if (hasSplit) {
        const int owner = pieces[std::size_t(s)].owner;
        pieces.insert(pieces.begin() + s + 1, Piece{split, owner});
        ++c;
      }
      ++s;  // the split piece, just above, is met next
    }
  }
  return changed;
}

// Which pieces share a pixel with another: a pass along x over the pieces in the order of
// their left edges, each compared only with the pieces still open at its left edge.
std::vector<bool> Touching(const std::vector<Piece>& pieces) {
  std::vector<std::size_t> order(pieces.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return pieces[a].r.x < pieces[b].r.x; });
  std::vector<bool> touching(pieces.size(), false);
  std::vector<std::size_t> open;
  for (std::size_t i : order) {
    const Rect& r = pieces[i].r;
    std::erase_if(open, [&](std::size_t k) { return pieces[k].r.x1 < r.x; });
    for (std::size_t k : open) {
      const Rect& o = pieces[k].r;
      if (o.y <= r.y1 && r.y <= o.y1) touching[i] = touching[k] = true;
    }
    open.push_back(i);
  }
  return touching;
}

}  // namespace

void MakeDisjoint(std::vector<Piece>& pieces) {
  // A piece that shares no pixel with another is never cut and cuts nothing, so the sweep runs
  // over the others alone, each tagged with its place. A cut piece's parts stay together in
  // the order, so every piece goes back to where the sweep over all of them leaves it.
  const std::vector<bool> touching = Touching(pieces);
  std::vector<Piece> rest;
  for (std::size_t i = 0; i < pieces.size(); ++i)
    if (touching[i]) rest.push_back({pieces[i].r, int(i)});
  if (rest.empty()) return;
  while (Sweep(rest)) {
  }
  std::vector<Piece> out;
  out.reserve(pieces.size() + rest.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (!touching[i]) {
      out.push_back(pieces[i]);
      continue;
    }
    for (; k < rest.size() && rest[k].owner == int(i); ++k) out.push_back({rest[k].r, pieces[i].owner});
  }
  pieces = std::move(out);
}

namespace {

void Slice(const Rect& r, int32_t limit, const std::function<int32_t(const Rect&)>& size,
           std::vector<Rect>& out) {
  const uint16_t h = uint16_t(r.y1 - r.y);
  // A band of fewer than three rows would leave an upper band of no rows; it stays whole.
  if (size(r) < limit || h < 2) {
    out.push_back(r);
    return;
  }
  const uint16_t cut = uint16_t(r.y + h / 2);
  Slice({r.x, r.y, r.x1, uint16_t(cut - 1)}, limit, size, out);
  Slice({r.x, cut, r.x1, r.y1}, limit, size, out);
}

}  // namespace

std::vector<Rect> Bands(const Rect& r, int32_t limit,
                        const std::function<int32_t(const Rect&)>& size) {
  std::vector<Rect> out;
  Slice(r, limit, size, out);
  return out;
}

}  // namespace pane
