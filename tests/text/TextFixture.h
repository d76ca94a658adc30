// A machine with the graphics and text units started, per display mode, and a model of how
// PaneWrtChar draws one glyph, to compare the screen against.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "app/pgcfont.h"
#include "app/pgcwords.h"
#include "graphics/GraphicsFixture.h"
#include "text/PaneFont.h"
#include "text/PaneText.h"

namespace pane::testing {

struct ModeCase {
  const char* mode;
  AdapterKind adapter;
};

inline const ModeCase kTextModes[] = {
    {"VGA640x480x16", AdapterKind::VGA},
    {"EGA640x350x16", AdapterKind::EGA},
    {"CGA640x200x2", AdapterKind::CGA},
    {"HERC720x348x2", AdapterKind::Hercules},
};

// VGA, EGA, CGA, HERC: the mode name up to its first digit.
inline std::string ModeCaseName(const ::testing::TestParamInfo<ModeCase>& info) {
  const std::string m = info.param.mode;
  return m.substr(0, m.find_first_of("0123456789"));
}
inline void PrintTo(const ModeCase& c, std::ostream* os) {
  *os << c.mode;
}

// The unit start-ups in program order: graphics, then the fonts and the text half.
inline void StartTextUnits() {
  StartGraphicsUnits();
  PaneFontInit();
  PaneTextInit();
  pgcwordsInit();
  pgcfontInit();
}

// The value PixelAt reads for a colour in the active mode (two-colour modes through the
// translation table GraphDefaults sets; only solid entries are used by the tests).
inline int Seen(uint16_t colour) {
  if (ActivePaneMode.MaxColor() >= 15) return colour & 15;
  static const uint8_t kTable[16] = {0, 255, 0,   0,   0, 0,   0,   255,
                                     0, 255, 255, 255, 0, 255, 170, 255};
  return kTable[colour & 15] ? 1 : 0;
}

// How one glyph of the font at `font` looks drawn at (x, y): for each pixel of the
// rectangle (x - 1, y - 1) .. (x + 8 * byteWidth + 1, y + height), the colour PixelAt should
// read. Pixels outside the screen are -1.
struct GlyphModel {
  int x0 = 0, y0 = 0, w = 0, h = 0;
  std::vector<int> px;
};

inline GlyphModel ModelGlyph(fontptr font, uint8_t c, int x, int y, uint16_t ink, uint16_t bk,
                             uint16_t paper, uint8_t transparency, bool jagged) {
  const fontinfo f = ReadFontInfo(font);
  GlyphModel m;
  m.x0 = x - 1;
  m.y0 = y - 1;
  m.w = 8 * f.FontByteWidth + 3;
  m.h = f.FontHeight + 2;
  const int maxx = ActivePaneMode.Maxx(), maxy = ActivePaneMode.Maxy();
  const bool drawn = c >= f.FontAsciiStart && c <= f.FontAsciiEnd;
  const uint32_t glyph =
      font.Linear() + 265 + uint32_t(c - f.FontAsciiStart) * f.FontHeight * f.FontByteWidth;
  for (int j = 0; j < m.h; ++j)
    for (int i = 0; i < m.w; ++i) {
      const int sx = m.x0 + i, sy = m.y0 + j;
      int v = Seen(paper);
      const int r = sy - y;
      const int col = sx - x - ((jagged && (r & 1)) ? 1 : 0);
      if (drawn && r >= 0 && r < f.FontHeight && col >= 0 && col < 8 * f.FontByteWidth) {
        const uint8_t bits = Mem().ReadB(glyph + uint32_t(r * f.FontByteWidth + col / 8));
        const uint8_t bit = uint8_t(0x80 >> (col & 7));
        if (bits & bit)
          v = Seen(ink);
        else if (transparency & bit)
          v = Seen(bk);
      }
      m.px.push_back(sx < 0 || sy < 0 || sx > maxx || sy > maxy ? -1 : v);
    }
  return m;
}

// The pixels that differ from the model, as "(x,y) got g want w" lines (at most a few).
inline std::string Mismatches(const GlyphModel& m) {
  std::string out;
  int n = 0;
  for (int j = 0; j < m.h; ++j)
    for (int i = 0; i < m.w; ++i) {
      const int got = PixelAt(m.x0 + i, m.y0 + j);
      const int want = m.px[std::size_t(j * m.w + i)];
      if (got != want && n++ < 8)
        out += "(" + std::to_string(m.x0 + i) + "," + std::to_string(m.y0 + j) + ") got " +
               std::to_string(got) + " want " + std::to_string(want) + "\n";
    }
  return out;
}

class TextModeTest : public GraphicsTest, public ::testing::WithParamInterface<ModeCase> {
 protected:
  TextModeTest() { config.adapter = GetParam().adapter; }
  // Runs the body with every unit started and the parameter's mode entered with defaults.
  int RunText(const std::function<void()>& body) {
    return Run([&] {
      StartTextUnits();
      Enter(GetParam().mode);
      if (!::testing::Test::HasFatalFailure()) body();
    });
  }
};

}  // namespace pane::testing
