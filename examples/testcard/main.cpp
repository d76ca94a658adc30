// The test card: the graphics device drawing in the mode VideoAutoDetect picks. It shows the
// palette, every fill style, lines in each write mode and line pattern, an image cut from the
// screen and put back inverted, a picture, the seven cursor shapes and a live cursor that
// follows the mouse. Esc quits.
#include <cstdint>
#include <string>
#include <vector>

#include "diag/Errorlog.h"
#include "graphics/FastGrph.h"
#include "graphics/PGraph.h"
#include "host/HostMain.h"
#include "input/PaneIntr.h"
#include "input/PaneMouse.h"
#include "platform/core/Cpu.h"
#include "platform/core/Runtime.h"
#include "shell/PaneMain.h"
#include "text/PaneText.h"

namespace {

using namespace pane;

// Cursor shapes: screen mask rows, then cursor mask rows.
constexpr uint16_t kShapes[7][2][16] = {
    {{0xE1FF, 0xE1FF, 0xE1FF, 0xE1FF, 0xE1FF, 0xE000, 0xE000, 0xE000, 0, 0, 0, 0, 0, 0, 0, 0},
     {0x1E00, 0x1200, 0x1200, 0x1200, 0x1200, 0x13FF, 0x1249, 0x1249, 0x1249, 0x9001, 0x9001,
      0x9001, 0x8001, 0x8001, 0x8001, 0xFFFF}},
    {{0, 0, 0, 0, 0x8001, 0xC003, 0xE007, 0xF00F, 0xE007, 0xC003, 0x8001, 0, 0, 0, 0, 0xFFFF},
     {0x0000, 0x7FFE, 0x6006, 0x300C, 0x1818, 0x0C30, 0x0660, 0x03C0, 0x0660, 0x0C30, 0x1998,
      0x33CC, 0x67E6, 0x7FFE, 0x0000, 0x0000}},
    {{0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F, 0x003F, 0x001F, 0x01FF,
      0x10FF, 0x30FF, 0xF87F, 0xF87F, 0xFC7F},
     {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00, 0x7F80, 0x7C00, 0x6C00,
      0x4600, 0x0600, 0x0300, 0x0300, 0x0000}},
    {{0x07E0, 0x0180, 0x0000, 0xC003, 0xF00F, 0xC003, 0x0000, 0x0180, 0x07E0, 0xFFFF, 0xFFFF,
      0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
     {0x0000, 0x700E, 0x1C38, 0x0660, 0x03C0, 0x0660, 0x1C38, 0x700E, 0, 0, 0, 0, 0, 0, 0, 0}},
    {{0xFFF0, 0xFFE0, 0xFFC0, 0xFF03, 0x0607, 0x000F, 0x001F, 0xC03F, 0xF07F, 0xFFFF, 0xFFFF,
      0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
     {0x0000, 0x0006, 0x000C, 0x0018, 0x0030, 0x0060, 0x70C0, 0x1D80, 0x0700, 0, 0, 0, 0, 0, 0, 0}},
    {{0x07FF, 0x07FF, 0x07FF, 0x8FFF, 0x8FFF, 0x8FFF, 0x8FFF, 0x8FFF, 0x8FFF, 0x8FFF, 0x8FFF,
      0x07FF, 0x07FF, 0x07FF, 0xFFFF, 0xFFFF},
     {0x0000, 0x7000, 0x2000, 0x2000, 0x2000, 0x2000, 0x2000, 0x2000, 0x2000, 0x2000, 0x2000,
      0x2000, 0x7000, 0x0000, 0x0000, 0x0000}},
    {{0xFEFF, 0xFC7F, 0xF83F, 0xF01F, 0xE82F, 0xC447, 0x8003, 0x0001, 0x8003, 0xC447, 0xE82F,
      0xF01F, 0xF83F, 0xFC7F, 0xFEFF, 0xFFFF},
     {0x0000, 0x0100, 0x0380, 0x07C0, 0x0100, 0x1110, 0x3118, 0x7FFC, 0x3118, 0x1110, 0x0100,
      0x07C0, 0x0380, 0x0100, 0x0000, 0x0000}},
};

FarPtr PlaceShape(int i) {
  uint8_t bytes[64];
  for (int m = 0; m < 2; ++m)
    for (int r = 0; r < 16; ++r) {
      bytes[m * 32 + 2 * r] = uint8_t(kShapes[i][m][r]);
      bytes[m * 32 + 2 * r + 1] = uint8_t(kShapes[i][m][r] >> 8);
    }
  return FarOf(PlaceStatic(bytes, sizeof bytes));
}

// Text in the mode's font (F8x8bold); labels on coloured grounds are exclusive-ored so that
// they show on any ground.
void Text(int x, int y, std::string_view s, uint16_t color, bool xored = false) {
  if (xored) ActivePaneMode.SetRmwBits(FGXor);
  OutPGTextXY(uint16_t(x), uint16_t(y), color, 0, s);
  ActivePaneMode.SetRmwBits(FGNorm);
}

// A picture of a small house: runs for the roof and walls, a door in another colour.
std::vector<uint8_t> HousePicture() {
  std::vector<uint8_t> r;
  auto run = [&](int row, int from, int to) {
    r.insert(r.end(), {uint8_t(0x80 | from), uint8_t(row), uint8_t(to)});
  };
  for (int i = 0; i < 8; ++i) run(1 + i, 9 - i, 9 + i);
  for (int row = 9; row <= 16; ++row) {
    run(row, 3, 3);
    run(row, 15, 15);
  }
  run(16, 3, 15);
  bool first = true;
  for (int row = 11; row <= 15; ++row) {  // the door, colour 12 then the caller's colour
    if (first)
      r.insert(r.end(), {uint8_t(0x80 | 8), uint8_t(0x80 | row), 12, 10});
    else
      run(row, 8, 10);
    first = false;
  }
  r.insert(r.end(), {5, uint8_t(0x80 | 11), 0});  // a window pixel in the caller's colour
  std::vector<uint8_t> pict = {uint8_t(r.size()), uint8_t(r.size() >> 8)};
  pict.insert(pict.end(), r.begin(), r.end());
  return pict;
}

void Draw(const std::string& modeName) {
  const int w = GetMaxX() + 1, h = GetMaxY() + 1;
  const uint16_t top = GetMaxColor();
  const bool two = top < 2;
  const int unit = h / 25;  // 19 in 480 rows, 8 in 200

  SetColor(top);
  Rectangle(0, 0, int16_t(w - 1), int16_t(h - 1));
  Text(8, 4,
       "Pane test card  " + modeName + "  " + std::to_string(w) + "x" + std::to_string(h) + "x" +
           std::to_string(top + 1) + "   Esc quits",
       top);

  // The palette: one swatch per colour.
  int y = 4 + 10;
  const int sw = (w - 16) / 16;
  for (int c = 0; c < 16; ++c) {
    FastBar(uint16_t(8 + c * sw), uint16_t(y), uint16_t(8 + (c + 1) * sw - 3),
            uint16_t(y + 2 * unit), uint16_t(c));
    Text(8 + c * sw + 2, y + 2 * unit + 2, std::to_string(c), top);
  }

  // Every fill style, and a user pattern, in bars with an outline.
  y += 3 * unit + 4;
  const int fw = (w - 16) / 13;
  for (int s = 0; s <= 12; ++s) {
    if (s == UserFill)
      SetFillPattern({0x18, 0x3C, 0x7E, 0xFF, 0xFF, 0x7E, 0x3C, 0x18}, two ? 1 : 14);
    else
      SetFillStyle(uint16_t(s), two ? 1 : uint16_t(1 + s % 15));
    const int x0 = 8 + s * fw;
    Bar(int16_t(x0), int16_t(y), int16_t(x0 + fw - 4), int16_t(y + 3 * unit));
    Rectangle(int16_t(x0), int16_t(y), int16_t(x0 + fw - 4), int16_t(y + 3 * unit));
  }

  // Lines in each write mode over a striped ground, and the dotted line pattern.
  y += 3 * unit + 6;
  const int band = 4 * unit;
  for (int i = 0; i < 4; ++i)
    FastBar(uint16_t(8 + i * (w - 16) / 4), uint16_t(y), uint16_t(8 + (i + 1) * (w - 16) / 4 - 1),
            uint16_t(y + band), uint16_t(two ? (i & 1) : 9 + i));
  const uint16_t modes[4] = {FGNorm, FGAnd, FGOr, FGXor};
  const char* names[4] = {"Norm", "And", "Or", "Xor"};
  for (int m = 0; m < 4; ++m) {
    const int x0 = 8 + m * (w - 16) / 4 + 4, x1 = 8 + (m + 1) * (w - 16) / 4 - 6;
    ActivePaneMode.SetRmwBits(modes[m]);
    for (int k = 0; k < 6; ++k)
      FastLine(uint16_t(x0), uint16_t(y + 2 + k * 2), uint16_t(x1), uint16_t(y + band - 2 - k * 3),
               uint16_t(two ? 15 : 3 + k));
    ActivePaneMode.SetRmwBits(FGNorm);
    ActivePaneMode.SetPaneFillMask(204);
    FastLine(uint16_t(x0), uint16_t(y + band - 1), uint16_t(x1), uint16_t(y + band - 1), top);
    ActivePaneMode.SetPaneFillMask(255);
    Text(x0, y + 2, names[m], 15, true);
  }

  // An image cut from the palette and put back inverted.
  y += band + 6;
  const uint16_t ix = 8, iy = uint16_t(4 + 10), ix1 = uint16_t(8 + 8 * sw),
                 iy1 = uint16_t(iy + 2 * unit);
  std::vector<uint8_t> img(size_t(BigImageSize(ix, iy, ix1, iy1)));
  GetBitI(ix, iy, ix1, iy1, img);
  Putbiti(8, uint16_t(y), img, FGNorm | FGNot);
  Text(8, y + 2 * unit + 3, "image put back with FGNot", top);

  // A picture, twice.
  const std::vector<uint8_t> house = HousePicture();
  const int px = ix1 + 24;
  Putpict(uint16_t(px), uint16_t(y), house, two ? 1 : 10);
  Putpict(uint16_t(px + 24), uint16_t(y), house, two ? 1 : 11);

  // The cursor shapes: each drawn, captured with its ground, taken off, and the capture put back.
  const int cx0 = px + 60;
  for (int i = 0; i < 7; ++i) {
    const uint16_t cx = uint16_t(cx0 + i * 28), cy = uint16_t(y);
    ActivePaneMode.SetMouseMask(PlaceShape(i));
    std::vector<uint8_t> shot(size_t(BigImageSize(cx, cy, cx + 23, cy + 15)));
    MCursorOn(int16_t(cx), int16_t(cy));
    GetBitI(cx, cy, uint16_t(cx + 23), uint16_t(cy + 15), shot);
    MCursorOff();
    Putbiti(cx, cy, shot, FGNorm);
  }
  Text(cx0, y + 18, "cursor shapes", top);
  ActivePaneMode.SetMouseMask(PlaceShape(2));

  // Nested XOR boxes, a scrolled block of stripes and a field of single pixels.
  y += 3 * unit + 14;
  const int bh = 5 * unit;
  if (y + bh >= h - 2) return;
  FastBar(8, uint16_t(y), uint16_t(8 + w / 4), uint16_t(y + bh), two ? 1 : 2);
  xorrubber(8, uint16_t(y), uint16_t(8 + w / 4), uint16_t(y + bh), 15, int16_t(unit / 2 + 1));
  Text(12, y + bh / 2 - 4, "xorrubber", 15, true);
  const int sx = 16 + w / 4;
  for (int k = 0; k <= bh; ++k)
    FastLine(uint16_t(sx), uint16_t(y + k), uint16_t(sx + w / 4), uint16_t(y + k),
             uint16_t(two ? (k / 3) & 1 : 1 + (k / 3) % 15));
  FastScrollUp(uint16_t(sx + w / 8), uint16_t(y), uint16_t(sx + w / 4), uint16_t(y + bh), 7);
  Text(sx + 4, y + bh + 3, "scrolled up 7", top);
  const int dx = sx + w / 4 + 8;
  for (int j = 0; j <= bh; j += 3)
    for (int i = 0; i < w - 8 - dx; i += 3)
      Putpixs(uint16_t(dx + i), uint16_t(y + j), uint16_t((i + j) % 16));
  Text(dx + 4, y + bh + 3, "Putpixs", top);
}

void TestCard() {
  StartPaneUnits();
  EasyPane();
  // The card draws on a black screen with the graphics defaults (the mode's own font).
  GraphDefaults();
  FastBar(0, 0, uint16_t(GetMaxX()), uint16_t(GetMaxY()), 0);
  Draw(ActivePaneMode.ModeName().str());

  // The toolkit's cursor follows the mouse; Esc, a captured key, ends the card.
  ShowMouse();
  for (;;) {
    while (PaneKeyPressed())
      if ((PaneReadkey() & 0xFF) == 0x01) AbortExit("test card done");
    WaitForInterrupt();
  }
}

}  // namespace

int main(int argc, char** argv) {
  return pane::HostMain(argc, argv, TestCard);
}
