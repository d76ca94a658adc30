#include "frames/Rects.h"

#include <algorithm>
#include <utility>

namespace pane {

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

// The sweep's working space, kept from one call to the next so that a warm sweep allocates
// nothing. The sweep is a leaf: nothing it calls comes back into it.
struct Scratch {
  std::vector<int> order;                // the pieces by their left edges
  std::vector<std::vector<int>> bands;   // the pieces open in each band of rows
  std::vector<uint32_t> lowerStart;  // each piece's lower neighbours, piece by piece
  std::vector<int> lowerItems;
  std::vector<std::pair<int, int>> pairs;  // (higher, lower) pieces that share pixels
  std::vector<uint32_t> dims, fill;
  struct Part {
    Rect r;
    int next;  // the next part up of the same piece; -1 for its last
  };
  std::vector<Part> parts;
  std::vector<int> first;  // each piece's lowest part; -1 when nothing is left of it
  std::vector<Rect> cutters;
  std::vector<Piece> out;
};

Scratch& TheScratch() {
  static thread_local Scratch s;
  return s;
}

// The four comparisons in one test: most pairs tried share nothing, and one branch on all
// four is better foreseen than four.
bool Shares(const Rect& a, const Rect& b) {
  return (int(a.x <= b.x1) & int(b.x <= a.x1) & int(a.y <= b.y1) & int(b.y <= a.y1)) != 0;
}

// The pairs of pieces that share pixels, (higher, lower), in s.pairs. Few pieces are compared
// all with all. Many are taken in the order of their left edges, each band of rows keeping
// the pieces met so far that reach into it and still reach the current left edge: a piece
// is compared only with those of its bands, all of which overlap it across, and a pair is
// counted in the one band that holds the top row of what the two share.
void OverlapPairs(const std::vector<Piece>& pieces, Scratch& s) {
  const std::size_t n = pieces.size();
  s.pairs.clear();
  if (n <= 24) {
    for (std::size_t i = 1; i < n; ++i)
      for (std::size_t j = 0; j < i; ++j)
        if (Shares(pieces[i].r, pieces[j].r)) s.pairs.emplace_back(int(i), int(j));
    return;
  }
  uint32_t bx = 0xFFFF, bx1 = 0, by = 0xFFFF, by1 = 0;
  for (const Piece& p : pieces) {
    bx = std::min<uint32_t>(bx, p.r.x), bx1 = std::max<uint32_t>(bx1, p.r.x);
    by = std::min<uint32_t>(by, p.r.y), by1 = std::max<uint32_t>(by1, p.r.y1);
  }
  // Bands a power of two rows high, near the height of a middling piece (the middle of up to
  // 63 heights taken evenly through the pieces), and no more of them than pieces.
  const std::size_t step = (n + 62) / 63;
  s.dims.clear();
  for (std::size_t i = 0; i < n; i += step) s.dims.push_back(uint32_t(pieces[i].r.y1 - pieces[i].r.y) + 1);
  std::nth_element(s.dims.begin(), s.dims.begin() + std::ptrdiff_t(s.dims.size() / 2), s.dims.end());
  const uint32_t middle = s.dims[s.dims.size() / 2];
  uint32_t sy = 0;
  while (sy < 16 && ((2u << sy) <= middle + (middle >> 1) || ((by1 - by) >> sy) >= n)) ++sy;
  const std::size_t bands = ((by1 - by) >> sy) + 1;
  // The pieces in the order of their left edges, equal edges in their own order: one
  // counting pass when the edges lie within a span of 1024, else two passes of eight bits.
  s.order.resize(n);
  if (bx1 - bx < 1024) {
    s.fill.assign(bx1 - bx + 2, 0);
    for (const Piece& p : pieces) ++s.fill[p.r.x - bx + 1];
    for (uint32_t v = 0; v <= bx1 - bx; ++v) s.fill[v + 1] += s.fill[v];
    for (std::size_t i = 0; i < n; ++i) s.order[s.fill[pieces[i].r.x - bx]++] = int(i);
  } else {
    s.fill.resize(n);
    uint32_t count[257];
    for (int pass = 0; pass < 2; ++pass) {
      const int shift = 8 * pass;
      std::fill(std::begin(count), std::end(count), 0u);
      for (std::size_t i = 0; i < n; ++i) ++count[((pieces[i].r.x >> shift) & 0xFF) + 1];
      for (int b = 0; b < 256; ++b) count[b + 1] += count[b];
      if (pass == 0) {
        for (std::size_t i = 0; i < n; ++i) s.fill[count[pieces[i].r.x & 0xFF]++] = uint32_t(i);
      } else {
        for (std::size_t k = 0; k < n; ++k) {
          const uint32_t i = s.fill[k];
          s.order[count[pieces[i].r.x >> 8]++] = int(i);
        }
      }
    }
  }
  if (s.bands.size() < bands) s.bands.resize(bands);
  for (std::size_t b = 0; b < bands; ++b) s.bands[b].clear();
  for (const int a : s.order) {
    const Rect& ra = pieces[std::size_t(a)].r;
    for (uint32_t b = (ra.y - by) >> sy; b <= (ra.y1 - by) >> sy; ++b) {
      std::vector<int>& open = s.bands[b];
      std::size_t kept = 0;
      for (const int o : open) {
        const Rect& ro = pieces[std::size_t(o)].r;
        if (ro.x1 < ra.x) continue;  // ends left of this piece, and so of every piece after it
        open[kept++] = o;
        // ro began at or left of ra and reaches it: they overlap across.
        if ((int(ro.y <= ra.y1) & int(ra.y <= ro.y1)) != 0 &&
            (std::max<uint32_t>(ra.y, ro.y) - by) >> sy == b)
          s.pairs.emplace_back(std::max(a, o), std::min(a, o));
      }
      open.resize(kept);
      open.push_back(a);
    }
  }
}

// Cuts the parts of piece j, lowest first, against c, a part of a higher piece: the same walk
// as the sweep over the whole list makes over them, a part split off (just above the part
// cut) met next. No part of j shares a pixel with c afterwards.
void CutParts(Scratch& s, std::size_t j, const Rect& c) {
  int before = -1;
  for (int k = s.first[j]; k != -1;) {
    Rect o;
    if (!Intersect(s.parts[std::size_t(k)].r, c, o)) {
      before = k;
      k = s.parts[std::size_t(k)].next;
      continue;
    }
    Rect split;
    bool hasSplit = false;
    if (CutAgainst(s.parts[std::size_t(k)].r, o, split, hasSplit) == Cut::Dropped) {
      const int next = s.parts[std::size_t(k)].next;
      (before < 0 ? s.first[j] : s.parts[std::size_t(before)].next) = next;
      k = next;
      continue;
    }
    if (hasSplit) {
      s.parts.push_back({split, s.parts[std::size_t(k)].next});
      s.parts[std::size_t(k)].next = int(s.parts.size() - 1);
    }
    before = k;
    k = s.parts[std::size_t(k)].next;
  }
}

}  // namespace

void MakeDisjoint(std::vector<Piece>& pieces) {
  // The sweep over the whole list takes each piece C from the top down and cuts every piece
  // below it, lowest first; it is repeated until it changes nothing. A cut changes only the
  // piece cut, within its own rectangle, and its parts stay together in the list, so C need
  // only meet the parts of the lower pieces whose rectangles share pixels with its own, each
  // piece's parts in their order: the same cuts in the same order. The cuts of one C on
  // different pieces touch different parts, so their order among the pieces does not matter.
  // And one sweep is all it takes: when C is reached, the pieces above it have made their
  // cuts in it, and a C walk leaves none of a lower piece's parts sharing a pixel with C; the
  // sweep that would follow finds nothing to cut.
  const std::size_t n = pieces.size();
  if (n < 2) return;
  Scratch& s = TheScratch();
  OverlapPairs(pieces, s);
  if (s.pairs.empty()) return;
  s.lowerStart.assign(n + 1, 0);
  for (const auto& [hi, lo] : s.pairs) ++s.lowerStart[std::size_t(hi) + 1];
  for (std::size_t i = 0; i < n; ++i) s.lowerStart[i + 1] += s.lowerStart[i];
  s.lowerItems.resize(s.pairs.size());
  s.fill.assign(s.lowerStart.begin(), s.lowerStart.end() - 1);
  for (const auto& [hi, lo] : s.pairs) s.lowerItems[s.fill[std::size_t(hi)]++] = lo;
  s.parts.resize(n);
  s.first.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    s.parts[i] = {pieces[i].r, -1};
    s.first[i] = int(i);
  }
  for (std::size_t i = n; i-- > 1;) {
    if (s.lowerStart[i] == s.lowerStart[i + 1]) continue;
    // Parts of a piece share no pixel, so cutting lower pieces leaves piece i's own alone.
    s.cutters.clear();
    for (int k = s.first[i]; k != -1; k = s.parts[std::size_t(k)].next)
      s.cutters.push_back(s.parts[std::size_t(k)].r);
    for (uint32_t l = s.lowerStart[i]; l < s.lowerStart[i + 1]; ++l) {
      const std::size_t j = std::size_t(s.lowerItems[l]);
      for (std::size_t c = s.cutters.size(); c-- > 0;)
        if (Shares(s.cutters[c], pieces[j].r)) CutParts(s, j, s.cutters[c]);
    }
  }
  s.out.clear();
  s.out.reserve(s.parts.size());
  for (std::size_t i = 0; i < n; ++i)
    for (int k = s.first[i]; k != -1; k = s.parts[std::size_t(k)].next)
      s.out.push_back({s.parts[std::size_t(k)].r, pieces[i].owner});
  pieces.swap(s.out);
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
