// mousecard: the toolkit's own mouse cursor following the mouse, with the buttons held, the
// position, the last captured key code and the number of control-breaks on the screen.
// Ctrl+Break beeps (the break hook's tone) and the program goes on; Esc ends it.
//
// Every change of the screen is drawn inside FreezeMouse/UnFreezeMouse over the rectangle it
// touches, so the cursor the mouse handler draws never spoils the picture.
//
// Headless, e.g.: mousecard --headless --script=examples/mousecard/check.script
#include <cstdio>
#include <string>

#include "diag/Errorlog.h"
#include "graphics/FastGrph.h"
#include "graphics/PGraph.h"
#include "host/HostMain.h"
#include "input/PaneIntr.h"
#include "input/PaneMouse.h"
#include "platform/core/Cpu.h"
#include "platform/core/Runtime.h"
#include "shell/PaneMain.h"

namespace {

using namespace pane;

constexpr uint16_t kCell = 8;  // the 8x8 font of a fresh mode
constexpr uint16_t kLeft = 16;
constexpr uint16_t kButtonsTop = 48, kButtonW = 72, kButtonH = 32;
constexpr uint16_t kStatusTop = 96;

uint16_t g_fg = 15, g_bg = 1, g_down = 4;

// Draws a text field (cleared to the background first) inside a freeze over it.
void Field(uint16_t x, uint16_t y, uint16_t width, const std::string& s) {
  const uint16_t x1 = uint16_t(x + width * kCell - 1), y1 = uint16_t(y + kCell - 1);
  const bool shown = FreezeMouse(x, y, x1, y1);
  FastBar(x, y, x1, y1, g_bg);
  for (std::size_t i = 0; i < s.size() && i < width; ++i)
    PaneWrtChar(uint8_t(s[i]), uint16_t(x + i * kCell), y, g_fg, g_bg);
  UnFreezeMouse(shown);
}

void Button(int i, bool down) {
  static const char* const kNames[3] = {"LEFT", "MIDDLE", "RIGHT"};
  const uint16_t x = uint16_t(kLeft + i * (kButtonW + 8)), y = kButtonsTop;
  const uint16_t x1 = uint16_t(x + kButtonW - 1), y1 = uint16_t(y + kButtonH - 1);
  const bool shown = FreezeMouse(x, y, x1, y1);
  const uint16_t fill = down ? g_down : g_bg;
  const uint16_t ink = down && g_down == g_fg ? g_bg : g_fg;
  FastBar(x, y, x1, y1, fill);
  FastRect(x, y, x1, y1, g_fg);
  const std::string name = kNames[i];
  uint16_t tx = uint16_t(x + (kButtonW - name.size() * kCell) / 2);
  for (char c : name) {
    PaneWrtChar(uint8_t(c), tx, uint16_t(y + (kButtonH - kCell) / 2), ink, fill);
    tx = uint16_t(tx + kCell);
  }
  UnFreezeMouse(shown);
}

std::string Format(const char* fmt, unsigned a, unsigned b = 0) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
}

// The toolkit started with Ctrl+Break left to the break hook (it beeps), then the graphics
// defaults the card draws with (the 8x8 font of a fresh mode).
void StartToolkit() {
  StartPaneUnits();
  EnableControlBreak = false;
  EasyPane();
  GraphDefaults();
  if (ActivePaneMode.MaxColor() < 15) {
    g_fg = 1;
    g_bg = 0;
    g_down = 1;
  }
}

// The keys whose codes the card shows: every key but the shifts, the locks and Pause/Break,
// which the BIOS keeps (Ctrl+Break must reach it to raise the break).
void CaptureKeys() {
  for (uint16_t code = 0x01; code <= 0x58; ++code) {
    switch (code) {
      case 0x1D:
      case 0x2A:
      case 0x36:
      case 0x38:
      case 0x3A:
      case 0x45:
      case 0x46:
        continue;
      default:
        AddCaptureKey(code, true, NilKeyCallProc);
    }
  }
}

void MouseCard() {
  StartToolkit();
  const uint16_t maxx = ActivePaneMode.Maxx(), maxy = ActivePaneMode.Maxy();
  CaptureKeys();

  FastBar(0, 0, maxx, maxy, g_bg);
  FastRect(0, 0, maxx, maxy, g_fg);
  Field(kLeft, 16, 60, "PANE MOUSE CARD  -  ESC ENDS, CTRL+BREAK BEEPS");
  Field(kLeft, 28, 60, Mouse_Installed ? "MOUSE DRIVER FOUND" : "NO MOUSE DRIVER");
  for (int i = 0; i < 3; ++i) Button(i, false);
  ShowMouse();

  uint16_t shownButtons = 0xFFFF, lastKey = 0, shownKey = 0xFFFF, shownBreaks = 0xFFFF;
  int16_t shownX = -1, shownY = -1;
  unsigned shownPresses = ~0u;
  for (;;) {
    bool quit = false;
    while (PaneKeyPressed()) {
      lastKey = PaneReadkey();
      if ((lastKey & 0xFF) == 0x01) quit = true;
    }
    if (quit) break;
    int16_t x = 0, y = 0;
    const uint16_t buttons = MousePosition(x, y);
    if (buttons != shownButtons) {
      // Driver bits: 0 left, 1 right, 2 middle; the boxes run left, middle, right.
      Button(0, buttons & 1);
      Button(1, buttons & 4);
      Button(2, buttons & 2);
      shownButtons = buttons;
    }
    if (x != shownX || y != shownY) {
      Field(kLeft, kStatusTop, 24, Format("X %4u  Y %4u", uint16_t(x), uint16_t(y)));
      shownX = x;
      shownY = y;
    }
    if (lastKey != shownKey) {
      Field(kLeft, kStatusTop + 12, 24, Format("LAST KEY %04X", lastKey));
      shownKey = lastKey;
    }
    if (CtrlBrkCount != shownBreaks) {
      Field(kLeft, kStatusTop + 24, 24, Format("BREAKS %u", CtrlBrkCount));
      shownBreaks = CtrlBrkCount;
    }
    const unsigned presses = LeftButtonPress * 2u + (LeftButtonDouble ? 1u : 0u);
    if (presses != shownPresses) {
      Field(
          kLeft, kStatusTop + 36, 24,
          Format(LeftButtonDouble ? "LEFT PRESSES %u DOUBLE" : "LEFT PRESSES %u", LeftButtonPress));
      shownPresses = presses;
    }
    WaitForInterrupt();
  }
  HideMouse();
  AbortExit("BYE...");
}

}  // namespace

int main(int argc, char** argv) {
  return pane::HostMain(argc, argv, MouseCard);
}
