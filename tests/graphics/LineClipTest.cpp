// A line drawn through a clip window lights exactly the pixels of the whole line that lie
// inside the window, and nothing outside it: checked for a table of lines that cross the
// window's edges at shallow and steep angles in both directions, and for random lines with
// end points on and far off the screen, against the whole line drawn without a window (moved
// onto the screen where its ends lie off it; a solid line looks the same wherever it lies).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "GraphicsFixture.h"

namespace pane {
namespace {

using testing::GraphicsTest;
using testing::PixelAt;

struct Seg {
  int32_t x0, y0, x1, y1;
};

struct Win {
  int16_t l, t, r, b;
};

// The pixels lit by the whole line moved by (ox, oy), read back at their own place.
std::vector<uint8_t> WholeLine(const Seg& s, int ox, int oy, int w, int h) {
  FastBar(0, 0, uint16_t(w - 1), uint16_t(h - 1), 0);
  FastLine(uint16_t(s.x0 + ox), uint16_t(s.y0 + oy), uint16_t(s.x1 + ox), uint16_t(s.y1 + oy), 9);
  std::vector<uint8_t> lit(std::size_t(w) * std::size_t(h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int sx = x + ox, sy = y + oy;
      if (sx >= 0 && sy >= 0 && sx < w && sy < h && PixelAt(sx, sy) == 9)
        lit[std::size_t(y) * std::size_t(w) + std::size_t(x)] = 1;
    }
  return lit;
}

// Draws the line through the window with Line and compares every screen pixel: lit inside
// the window exactly where the whole line is, dark everywhere else.
void ExpectClippedLikeWhole(const Seg& s, const Win& win) {
  const int w = ActivePaneMode.Maxx() + 1, h = ActivePaneMode.Maxy() + 1;
  // Where the whole line fits on the screen when moved; lines of the tests do.
  const int ox = -std::min(s.x0, s.x1), oy = -std::min(s.y0, s.y1);
  const std::vector<uint8_t> whole = WholeLine(s, ox, oy, w, h);
  SetViewPort(0, 0, int16_t(w - 1), int16_t(h - 1), true);
  FastBar(0, 0, uint16_t(w - 1), uint16_t(h - 1), 0);
  SetViewPort(win.l, win.t, win.r, win.b, true);
  SetColor(9);
  // Line takes coordinates relative to the window's corner.
  Line(int16_t(s.x0 - win.l), int16_t(s.y0 - win.t), int16_t(s.x1 - win.l),
       int16_t(s.y1 - win.t));
  SetViewPort(0, 0, int16_t(w - 1), int16_t(h - 1), true);
  int bad = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool in = x >= win.l && x <= win.r && y >= win.t && y <= win.b;
      const bool want = in && whole[std::size_t(y) * std::size_t(w) + std::size_t(x)];
      const bool got = PixelAt(x, y) == 9;
      if (got != want && bad++ < 3)
        ADD_FAILURE() << "(" << x << "," << y << ") " << (got ? "lit" : "dark");
    }
}

TEST_F(GraphicsTest, ClippedLinesKeepThePixelsOfTheWholeLine) {
  RunGfx([] {
    Enter("VGA640x480x16");
    const Win win{100, 80, 299, 239};
    // Shallow, steep, both diagonals, each way round, through one edge and through two, a
    // horizontal and a vertical one, and lines that pass the window by.
    const Seg table[] = {
        {20, 90, 400, 131},   {400, 131, 20, 90},   {150, 10, 173, 300},  {173, 300, 150, 10},
        {50, 30, 350, 330},   {350, 330, 50, 30},   {50, 330, 350, 30},   {350, 30, 50, 330},
        {90, 200, 140, 201},  {140, 201, 90, 200},  {298, 70, 301, 250},  {301, 250, 298, 70},
        {10, 100, 600, 100},  {200, 5, 200, 470},   {10, 5, 99, 400},     {0, 300, 600, 240},
        {120, 100, 250, 200}, {99, 79, 300, 240},   {101, 81, 101, 81},   {300, 79, 99, 240},
    };
    for (const Seg& s : table) {
      SCOPED_TRACE(std::to_string(s.x0) + "," + std::to_string(s.y0) + " - " +
                   std::to_string(s.x1) + "," + std::to_string(s.y1));
      ExpectClippedLikeWhole(s, win);
    }
  });
}

TEST_F(GraphicsTest, RandomClippedLinesKeepThePixelsOfTheWholeLine) {
  RunGfx([] {
    Enter("VGA640x480x16");
    std::mt19937 rng(9);
    auto in = [&](int lo, int hi) { return int(lo + int(rng() % uint32_t(hi - lo + 1))); };
    for (int n = 0; n < 60; ++n) {
      Win win{int16_t(in(0, 300)), int16_t(in(0, 200)), 0, 0};
      win.r = int16_t(in(win.l, 639));
      win.b = int16_t(in(win.t, 479));
      // Half the lines with both ends on the screen, half reaching far off it (their extent
      // still fits on the screen so that the whole line can be drawn for comparison).
      Seg s{};
      if (n % 2 == 0) {
        s = {in(0, 639), in(0, 479), in(0, 639), in(0, 479)};
      } else {
        const int x = in(-300, 500), y = in(-250, 400);
        s = {x, y, x + in(-300, 300), y + in(-220, 220)};
      }
      SCOPED_TRACE("line " + std::to_string(n));
      ExpectClippedLikeWhole(s, win);
    }
  });
}

}  // namespace
}  // namespace pane
