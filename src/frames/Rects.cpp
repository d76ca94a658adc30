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

// Cuts the parts of one piece, lowest first, against c, a part of a higher piece: the same
// walk as the sweep over the whole list makes over them, a part split off being met next.
// True when a part was cut.
bool CutParts(std::vector<Rect>& parts, const Rect& c) {
  bool changed = false;
  std::size_t k = 0;
  while (k < parts.size()) {
    Rect o;
    if (!Intersect(parts[k], c, o)) {
      ++k;
      continue;
    }
    Rect split;
    bool hasSplit = false;
    const Cut cut = CutAgainst(parts[k], o, split, hasSplit);
    if (cut == Cut::Dropped) {
      parts.erase(parts.begin() + std::ptrdiff_t(k));
      continue;
    }
    if (cut == Cut::Changed) changed = true;
    if (hasSplit) parts.insert(parts.begin() + std::ptrdiff_t(k) + 1, split);
    ++k;
  }
  return changed;
}

// For each piece, the lower pieces it shares pixels with: a pass along x over the pieces in
// the order of their left edges, each compared only with the pieces still open there.
std::vector<std::vector<int>> LowerNeighbours(const std::vector<Piece>& pieces) {
  std::vector<int> order(pieces.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = int(i);
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    return pieces[std::size_t(a)].r.x < pieces[std::size_t(b)].r.x;
  });
  std::vector<std::vector<int>> lower(pieces.size());
  std::vector<int> open;
  for (int i : order) {
    const Rect& r = pieces[std::size_t(i)].r;
    std::erase_if(open, [&](int k) { return pieces[std::size_t(k)].r.x1 < r.x; });
    for (int k : open) {
      const Rect& o = pieces[std::size_t(k)].r;
      if (o.y <= r.y1 && r.y <= o.y1) lower[std::size_t(std::max(i, k))].push_back(std::min(i, k));
    }
    open.push_back(i);
  }
  return lower;
}

}  // namespace

void MakeDisjoint(std::vector<Piece>& pieces) {
  // The sweep over the whole list takes each piece C from the top down and cuts every piece
  // below it, lowest first. A cut changes only the piece cut, within its own rectangle, and
  // its parts stay together in the list, so C need only meet the parts of the lower pieces
  // whose rectangles share pixels with its own, each piece's parts in their order: the same
  // cuts in the same order, at a cost that grows with the pieces that overlap, not with the
  // square of all of them.
  const std::vector<std::vector<int>> lower = LowerNeighbours(pieces);
  if (std::all_of(lower.begin(), lower.end(), [](const auto& l) { return l.empty(); })) return;
  std::vector<std::vector<Rect>> parts(pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) parts[i] = {pieces[i].r};
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t i = pieces.size(); i-- > 1;) {
      if (lower[i].empty()) continue;
      // Parts of a piece share no pixel, so cutting lower pieces leaves piece i's own alone.
      for (std::size_t c = parts[i].size(); c-- > 0;)
        for (int j : lower[i])
          if (CutParts(parts[std::size_t(j)], parts[i][c])) changed = true;
    }
  }
  std::vector<Piece> out;
  out.reserve(pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i)
    for (const Rect& r : parts[i]) out.push_back({r, pieces[i].owner});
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
