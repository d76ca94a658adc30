// fontdump: prints a font block of the program as ASCII art, to check glyphs by eye.
//
//   fontdump FONT [FIRST [LAST]]        the glyphs FIRST..LAST with their codes and widths
//   fontdump FONT --text TEXT [--fixed] TEXT as drawn, proportional unless --fixed
//   fontdump pgcfnt --books             every book's Chinese name (and the interface words)
//
// FONT is FONT07CP, FONT14, F8x8bold or pgcfnt.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/pgcfont.h"
#include "app/pgcwords.h"
#include "text/PaneFontData.h"

namespace {

// Finds one of the font blocks built into the program, compares its header with its length, then
// renders glyph bits as rows of # and . on standard output. Font only points into the block and
// reads the header bytes in place, so nothing is copied. The drawing functions get each dot from
// Font::pixel and rely on FindFont having succeeded first. The header takes 265 bytes, and the
// glyph rows follow straight after it.
constexpr std::size_t kHeader = 265;

struct Font {
  const uint8_t* data = nullptr;
  std::size_t size = 0;

  int height() const { return data[2]; }
  int maxWidth() const { return data[3]; }
  int first() const { return data[4]; }
  int last() const { return data[5]; }
  int byteWidth() const { return data[9]; }
  // The table is indexed by the code itself, not by its distance from first(): code 1 is at byte
  // 10 and code 255 at byte 264, the last of the header.
  int width(int c) const { return data[9 + c]; }
  bool has(int c) const { return c >= first() && c <= last(); }
  // Codes the font lacks and dots outside the cell read as unset, so callers can draw any code and
  // get a blank.
  bool pixel(int c, int x, int y) const {
    if (!has(c) || x < 0 || y < 0 || x >= byteWidth() * 8 || y >= height()) return false;
    // Glyphs are stored one after another, each as height() rows of byteWidth() bytes, leftmost
    // dot in the top bit. With first 32, height 14 and one byte per row, code 65 at x 2, y 3 is
    // byte 265 + 33 * 14 + 3 = 730, bit 5.
    const std::size_t at = kHeader +
                           static_cast<std::size_t>((c - first()) * height() + y) * byteWidth() +
                           static_cast<std::size_t>(x / 8);
    return at < size && ((data[at] >> (7 - x % 8)) & 1) != 0;
  }
};

bool FindFont(std::string_view name, Font& f) {
  using namespace pane;
  if (name == "FONT07CP") {
    f = {PaneFontBlocks + FONT07CPOffset, FONT07CPSize};
  } else if (name == "FONT14") {
    f = {PaneFontBlocks + FONT14Offset, FONT14Size};
  } else if (name == "F8x8bold") {
    f = {PaneFontBlocks + F8x8boldOffset, F8x8boldSize};
  } else if (name == "pgcfnt") {
    f = {pgcfntData, pgcfntSize};
  } else {
    return false;
  }
  const std::size_t want =
      kHeader + static_cast<std::size_t>(f.last() - f.first() + 1) * f.height() * f.byteWidth();
  // The block must be exactly the header plus all its glyphs. The message prints name with %s, so
  // name has to be null-terminated, as argv[1] is.
  if (f.first() > f.last() || want != f.size) {
    std::fprintf(stderr, "fontdump: %s: header does not match its size\n", name.data());
    return false;
  }
  return true;
}

// Draws glyphs side by side, as many as fit in about 100 columns.
void DumpGlyphs(const Font& f, int first, int last) {
  const int cell = f.byteWidth() * 8 + 1;
  // One-byte rows give cells of 9 columns and 11 glyphs a line. The minimum of 1 keeps the loop
  // advancing when a cell is wider than 100.
  const int perLine = std::max(1, 100 / cell);
  for (int start = first; start <= last; start += perLine) {
    const int end = std::min(last, start + perLine - 1);
    std::string label;
    for (int c = start; c <= end; ++c) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%d w%d", c, f.width(c));
      std::string s = buf;
      // Pads or cuts the label to the cell width so that it stays above its glyph.
      s.resize(static_cast<std::size_t>(cell), ' ');
      label += s;
    }
    std::puts(label.c_str());
    for (int y = 0; y < f.height(); ++y) {
      std::string line;
      for (int c = start; c <= end; ++c) {
        for (int x = 0; x < f.byteWidth() * 8; ++x) line += f.pixel(c, x, y) ? '#' : '.';
        line += ' ';
      }
      std::puts(line.c_str());
    }
    std::puts("");
  }
}

// Draws a string of codes as the text routines would: each glyph at x, then x += advance.
void DumpText(const Font& f, std::string_view text, bool fixed) {
  int total = 0;
  for (unsigned char c : text) total += fixed ? f.maxWidth() : f.width(c);
  // The last glyph's cell may reach past its advance, so a full cell of spare columns keeps every
  // write inside the row.
  const int canvas = total + f.byteWidth() * 8;
  std::vector<std::string> rows(static_cast<std::size_t>(f.height()),
                                std::string(static_cast<std::size_t>(canvas), '.'));
  int x = 0;
  // Unsigned, so that codes above 127 do not become negative indexes.
  for (unsigned char c : text) {
    for (int y = 0; y < f.height(); ++y)
      for (int gx = 0; gx < f.byteWidth() * 8; ++gx)
        if (f.pixel(c, gx, y))
          rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x + gx)] = '#';
    x += fixed ? f.maxWidth() : f.width(c);
  }
  std::printf("width %d\n", total);
  for (const std::string& r : rows) std::puts(r.c_str());
}

int Usage() {
  std::fputs(
      "usage: fontdump FONT [FIRST [LAST]]\n"
      "       fontdump FONT --text TEXT [--fixed]\n"
      "       fontdump pgcfnt --books\n"
      "FONT: FONT07CP, FONT14, F8x8bold, pgcfnt\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  Font f;
  if (!FindFont(argv[1], f)) return Usage();
  if (argc >= 3 && std::strcmp(argv[2], "--books") == 0) {
    pane::pgcwordsInit();
    for (int b = pane::GENESIS; b <= pane::REVELATION; ++b) {
      std::printf("%d %s\n", b, pane::bbname[b][pane::english].str().c_str());
      DumpText(f, pane::bbname[b][pane::chinese].view(), false);
    }
    for (int i = 0; i <= pane::CWordHi; ++i) {
      std::printf("CWord %d %s\n", i, pane::CWord[i][pane::english].str().c_str());
      DumpText(f, pane::CWord[i][pane::chinese].view(), false);
    }
    return 0;
  }
  if (argc >= 4 && std::strcmp(argv[2], "--text") == 0) {
    const bool fixed = argc >= 5 && std::strcmp(argv[4], "--fixed") == 0;
    DumpText(f, argv[3], fixed);
    return 0;
  }
  int first = f.first();
  int last = f.last();
  // A single code selects just that glyph; a second argument then moves the end of the range.
  if (argc >= 3) first = last = std::atoi(argv[2]);
  if (argc >= 4) last = std::atoi(argv[3]);
  if (first < f.first() || last > f.last() || first > last) {
    std::fprintf(stderr, "fontdump: codes %d..%d are outside %d..%d\n", first, last, f.first(),
                 f.last());
    return 2;
  }
  DumpGlyphs(f, first, last);
  return 0;
}
