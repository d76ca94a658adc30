// The rectangle work of the frames against brute force: every pixel's owner after the
// disjoint sweep, and every row's band.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "FramesFixture.h"
#include "frames/Rects.h"

namespace pane {
namespace {

using testing::Rng;

TEST(RectsTest, IntersectAndContainByCases) {
  struct Case {
    Rect a, b;
    bool shares;
    Rect o;
  } cases[] = {
      {{0, 0, 9, 9}, {5, 5, 20, 20}, true, {5, 5, 9, 9}},
      {{0, 0, 9, 9}, {9, 9, 9, 9}, true, {9, 9, 9, 9}},  // corners included
      {{0, 0, 9, 9}, {10, 0, 12, 9}, false, {}},
      {{3, 3, 4, 4}, {0, 0, 65535, 65535}, true, {3, 3, 4, 4}},
      {{0, 5, 9, 5}, {0, 6, 9, 9}, false, {}},
  };
  for (const Case& c : cases) {
    Rect o;
    EXPECT_EQ(Intersect(c.a, c.b, o), c.shares) << c.a.x << "," << c.a.y;
    if (c.shares) {
      EXPECT_EQ(o, c.o);
      EXPECT_TRUE(Contains(c.a, o) && Contains(c.b, o));
    }
  }
  EXPECT_FALSE(Contains({0, 0, 9, 9}, {5, 5, 10, 9}));
}

// Every pixel of the pieces after the sweep: covered once, by a piece of the lowest partial
// (the highest index given to the sweep belongs to the lowest partial) that covered it before.
void ExpectDisjointWithLowestOwner(const std::vector<Piece>& in, const std::vector<Piece>& out,
                                   const std::string& what) {
  std::map<std::pair<int, int>, int> want, got;
  for (const Piece& p : in)
    for (int y = p.r.y; y <= p.r.y1; ++y)
      for (int x = p.r.x; x <= p.r.x1; ++x) {
        auto [it, fresh] = want.emplace(std::make_pair(x, y), p.owner);
        if (!fresh && p.owner > it->second) it->second = p.owner;
      }
  for (const Piece& p : out) {
    ASSERT_LE(p.r.x, p.r.x1) << what;
    ASSERT_LE(p.r.y, p.r.y1) << what;
    for (int y = p.r.y; y <= p.r.y1; ++y)
      for (int x = p.r.x; x <= p.r.x1; ++x)
        ASSERT_TRUE(got.emplace(std::make_pair(x, y), p.owner).second)
            << what << ": (" << x << ", " << y << ") in two pieces";
  }
  EXPECT_EQ(got, want) << what;
}

TEST(RectsTest, TheSweepLeavesDisjointPiecesOwnedByTheLowestPartial) {
  Rng rng(7);
  for (int round = 0; round < 3000; ++round) {
    std::vector<Piece> pieces;
    const int n = rng.Between(1, 8);
    // The pieces come lowest first for the highest partial: owner = its place from the top.
    for (int i = 0; i < n; ++i) {
      const int x = rng.Between(0, 30), y = rng.Between(0, 30);
      pieces.push_back({{uint16_t(x), uint16_t(y), uint16_t(x + rng.Below(12)),
                         uint16_t(y + rng.Below(12))},
                        i});
    }
    const std::vector<Piece> in = pieces;
    MakeDisjoint(pieces);
    ExpectDisjointWithLowestOwner(in, pieces, "round " + std::to_string(round));
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(RectsTest, ManyPiecesInChainsAndHeapsComeOutDisjointWithTheLowestOwner) {
  // Hundreds of pieces: chains that each overlap the next, heaps piled on one spot, and
  // pieces apart from all others, mixed in the order, so that the pieces a piece meets are
  // found among many it does not.
  Rng rng(11);
  for (int round = 0; round < 20; ++round) {
    std::vector<Piece> pieces;
    const int n = rng.Between(100, 400);
    for (int i = 0; i < n; ++i) {
      const int kind = rng.Below(3);
      int x = 0, y = 0, w = 0, h = 0;
      if (kind == 0) {  // a chain running down and right
        x = (i * 7) % 300, y = (i * 5) % 200, w = rng.Between(8, 20), h = rng.Between(8, 20);
      } else if (kind == 1) {  // a heap
        x = 400 + rng.Below(10), y = 50 + rng.Below(10), w = rng.Between(2, 30), h = rng.Between(2, 30);
      } else {  // apart, as far as chance goes
        x = rng.Between(0, 900), y = rng.Between(300, 900), w = rng.Below(4), h = rng.Below(4);
      }
      pieces.push_back({{uint16_t(x), uint16_t(y), uint16_t(x + w), uint16_t(y + h)}, i});
    }
    const std::vector<Piece> in = pieces;
    MakeDisjoint(pieces);
    ExpectDisjointWithLowestOwner(in, pieces, "round " + std::to_string(round));
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// The sweep as written out plainly: repeated over the whole list until it changes nothing,
// each piece C from the top down cutting every piece below it, lowest first, a split part
// (just above the part cut) met next. MakeDisjoint must give exactly its pieces, in its order.
std::vector<Piece> PlainSweep(std::vector<Piece> pieces) {
  for (bool changed = true; changed;) {
    changed = false;
    for (int c = int(pieces.size()) - 1; c >= 1; --c) {
      for (int s = 0; s < c;) {
        Rect& lower = pieces[std::size_t(s)].r;
        Rect o;
        if (!Intersect(lower, pieces[std::size_t(c)].r, o)) {
          ++s;
          continue;
        }
        changed = true;
        if (o == lower) {
          pieces.erase(pieces.begin() + s);
          --c;
          continue;
        }
        Rect split{};
        bool hasSplit = true;
        if (o.x == lower.x && o.x1 == lower.x1) {
          if (o.y == lower.y) {
            lower.y = uint16_t(o.y1 + 1), hasSplit = false;
          } else if (o.y1 == lower.y1) {
            lower.y1 = uint16_t(o.y - 1), hasSplit = false;
          } else {
            split = {lower.x, lower.y, lower.x1, o.y1};
            lower.y = uint16_t(o.y1 + 1);
          }
        } else if (o.y == lower.y && o.y1 == lower.y1) {
          if (o.x == lower.x) {
            lower.x = uint16_t(o.x1 + 1), hasSplit = false;
          } else if (o.x1 == lower.x1) {
            lower.x1 = uint16_t(o.x - 1), hasSplit = false;
          } else {
            split = {lower.x, lower.y, o.x1, lower.y1};
            lower.x = uint16_t(o.x1 + 1);
          }
        } else if (lower.y < o.y) {
          split = {lower.x, o.y, lower.x1, lower.y1};
          lower.y1 = uint16_t(o.y - 1);
        } else {
          split = {lower.x, lower.y, lower.x1, o.y1};
          lower.y = uint16_t(o.y1 + 1);
        }
        if (hasSplit) {
          pieces.insert(pieces.begin() + s + 1, Piece{split, pieces[std::size_t(s)].owner});
          ++c;
        }
        ++s;
      }
    }
  }
  return pieces;
}

TEST(RectsTest, TheSweepGivesThePiecesOfThePlainSweepInItsOrder) {
  // Few pieces piled on a small field; hundreds in chains, heaps and apart; the staggered
  // grids of small partials over a large one that the benchmarks slice; pieces of one
  // rectangle, of one row or column, and pieces spanning others' width or height.
  std::vector<std::pair<std::string, std::vector<Piece>>> inputs;
  Rng rng(23);
  for (int round = 0; round < 2000; ++round) {
    std::vector<Piece> pieces;
    const int n = rng.Between(1, 10), field = round % 2 ? 12 : 40;
    for (int i = 0; i < n; ++i) {
      const int x = rng.Below(field), y = rng.Below(field);
      const int w = rng.Below(3) == 0 ? rng.Below(2) : rng.Below(field / 2);
      pieces.push_back({{uint16_t(x), uint16_t(y), uint16_t(x + w), uint16_t(y + rng.Below(field / 2))}, i});
    }
    inputs.emplace_back("small round " + std::to_string(round), pieces);
  }
  for (int round = 0; round < 10; ++round) {
    std::vector<Piece> pieces;
    const int n = rng.Between(200, 600);
    for (int i = 0; i < n; ++i) {
      int x = 0, y = 0, w = 0, h = 0;
      switch (rng.Below(4)) {
        case 0: x = (i * 7) % 300, y = (i * 5) % 200, w = rng.Between(8, 20), h = rng.Between(8, 20); break;
        case 1: x = 400 + rng.Below(10), y = 50 + rng.Below(10), w = rng.Between(2, 30), h = rng.Between(2, 30); break;
        case 2: x = rng.Below(300), y = rng.Below(300), w = rng.Between(100, 300), h = rng.Below(3); break;
        default: x = rng.Between(0, round < 5 ? 900 : 60000), y = rng.Between(300, 900), w = rng.Below(4), h = rng.Below(4);
      }
      pieces.push_back({{uint16_t(x), uint16_t(y), uint16_t(x + w), uint16_t(y + h)}, i});
    }
    inputs.emplace_back("many round " + std::to_string(round), pieces);
  }
  for (const auto& [n, size] : {std::pair{100, 24}, std::pair{1000, 10}, std::pair{400, 7}}) {
    // Pieces lowest first for the highest partial, the last partial pushed coming first.
    std::vector<Piece> pieces;
    const int across = 320 / (size + 2);
    for (int i = n - 1; i >= 0; --i) {
      const int x = 96 + (i % across) * (size + 2) + (i / across) % 3;
      const int y = 100 + ((i / across) * (size + 2)) % (240 - size);
      pieces.push_back({{uint16_t(x), uint16_t(y), uint16_t(x + size - 1), uint16_t(y + size - 1)}, n - 1 - i});
    }
    inputs.emplace_back("grid of " + std::to_string(n), pieces);
  }
  inputs.push_back({"one rectangle over and over", std::vector<Piece>(50, Piece{{5, 5, 9, 9}, 0})});
  inputs.push_back({"edges of the field", {{{0, 0, 65535, 0}, 0}, {{65535, 0, 65535, 65535}, 1},
                                           {{0, 0, 65535, 65535}, 2}, {{100, 0, 200, 0}, 3}}});
  for (auto& [what, in] : inputs) {
    for (std::size_t i = 0; i < in.size(); ++i) in[i].owner = int(i);
    const std::vector<Piece> want = PlainSweep(in);
    std::vector<Piece> got = in;
    MakeDisjoint(got);
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
      ASSERT_EQ(got[i].r, want[i].r) << what << ", piece " << i;
      ASSERT_EQ(got[i].owner, want[i].owner) << what << ", piece " << i;
    }
  }
}

TEST(RectsTest, TheSweepCutsAnOverlapOnTheTopOrBottomRowOfThePieceBelow) {
  // A higher piece sharing only the lower piece's top row, in its middle columns: the case a
  // strict comparison leaves uncut.
  const struct {
    const char* name;
    Rect lower, higher;
  } cases[] = {
      {"top row", {0, 0, 10, 10}, {3, 0, 5, 0}},
      {"bottom row", {0, 0, 10, 10}, {3, 10, 5, 12}},
      {"top rows from above", {0, 5, 10, 10}, {3, 0, 5, 5}},
  };
  for (const auto& c : cases) {
    std::vector<Piece> pieces{{c.lower, 0}, {c.higher, 1}};
    const std::vector<Piece> in = pieces;
    MakeDisjoint(pieces);
    ExpectDisjointWithLowestOwner(in, pieces, c.name);
  }
}

TEST(RectsTest, PiecesThatShareNoPixelKeepTheirPlacesAmongTheCutOnes) {
  // Pieces 0 and 3 share no pixel with another; piece 1 is cut in two by piece 2 above it,
  // its parts (its lower rows, then the upper ones split off) staying together where it was.
  std::vector<Piece> pieces{{{100, 100, 110, 110}, 0},
                            {{0, 0, 10, 10}, 1},
                            {{0, 4, 10, 6}, 2},
                            {{50, 0, 60, 10}, 3}};
  MakeDisjoint(pieces);
  const std::vector<std::pair<Rect, int>> want{{{100, 100, 110, 110}, 0}, {{0, 7, 10, 10}, 1},
                                               {{0, 0, 10, 3}, 1},        {{0, 4, 10, 6}, 2},
                                               {{50, 0, 60, 10}, 3}};
  ASSERT_EQ(pieces.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(pieces[i].r, want[i].first) << i;
    EXPECT_EQ(pieces[i].owner, want[i].second) << i;
  }
}

TEST(RectsTest, BandsKeepEveryImageBelowTheLimitAndCoverEveryRowOnce) {
  // Size of a rectangle's image: 6 + 4 planes of whole bytes per row (as the 16-colour modes).
  auto size = [](const Rect& r) { return int32_t(6 + 4 * ((r.x1 - r.x + 8) / 8) * (r.y1 - r.y + 1)); };
  const struct {
    Rect r;
    int32_t limit;
    std::vector<int> rows;  // rows of each band, top first
  } cases[] = {
      {{0, 0, 639, 99}, 100000, {100}},
      {{0, 0, 639, 99}, size({0, 0, 639, 99}), {49, 51}},   // just at the limit: cut in two
      {{0, 0, 639, 99}, size({0, 0, 639, 99}) + 1, {100}},  // just below it: one slice
      {{0, 0, 639, 99}, 15000, {24, 25, 25, 26}},
      {{0, 0, 639, 2}, 100, {1, 2}},  // three rows: the lower band of two cannot be cut
      {{0, 0, 639, 1}, 100, {2}},        // two rows cannot be cut
  };
  for (const auto& c : cases) {
    const std::vector<Rect> bands = Bands(c.r, c.limit, size);
    std::vector<int> rows;
    int next = c.r.y;
    for (const Rect& b : bands) {
      rows.push_back(b.y1 - b.y + 1);
      EXPECT_EQ(b.y, next);
      EXPECT_EQ(b.x, c.r.x);
      EXPECT_EQ(b.x1, c.r.x1);
      if (b.y1 - b.y >= 2) {
        EXPECT_LT(size(b), c.limit);
      }
      next = b.y1 + 1;
    }
    EXPECT_EQ(next, c.r.y1 + 1);
    EXPECT_EQ(rows, c.rows) << "limit " << c.limit;
  }
}

}  // namespace
}  // namespace pane
