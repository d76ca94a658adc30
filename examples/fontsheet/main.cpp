// The font sheets: every glyph of FONT07CP, FONT14, F8x8bold and the Chinese glyph font, each
// row headed by its first code, a few lines of sample text (both spacings, underline, jagged
// rows, a drawn background), and the 66 book names in Chinese with their numbers, in the mode
// VideoAutoDetect picks. What does not fit on the screen goes on further pages: Space, Enter
// or PgDn shows the next page, PgUp the previous one, Esc quits. pages.txt beside this file
// is a headless script that takes a screenshot of every page.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/BibleTypes.h"
#include "app/pgcfont.h"
#include "app/pgcwords.h"
#include "diag/Errorlog.h"
#include "graphics/FastGrph.h"
#include "graphics/PGraph.h"
#include "host/HostMain.h"
#include "input/PaneIntr.h"
#include "platform/core/Cpu.h"
#include "platform/core/Runtime.h"
#include "shell/PaneMain.h"
#include "text/PaneFont.h"
#include "text/PaneText.h"

namespace {

using namespace pane;

// Colours that stay solid in the two-colour modes' translation table.
constexpr uint16_t kInk = 15, kTitle = 11, kLabel = 7, kPaper = 0;
constexpr int kMargin = 8;

// One line of a page: its height and how to draw it with its top at y.
struct Line {
  int height;
  std::function<void(int y)> draw;
};

std::string Num(int n) {
  return std::to_string(n);
}

void Label(int x, int y, const std::string& s) {
  SetPaneFont(FONT07CP);
  SetProportional(true);
  OutPGTextXY(uint16_t(x), uint16_t(y), kLabel, kPaper, s);
}

Line Title(const std::string& s) {
  return {18, [s](int y) {
            SetPaneFont(FONT14);
            SetProportional(true);
            OutPGTextXY(kMargin, uint16_t(y + 2), kTitle, kPaper, s);
          }};
}

// Rows of 16 glyphs of the font, each row headed by its first code.
void GlyphRows(std::vector<Line>& lines, fontptr font, const char* name) {
  const fontinfo f = ReadFontInfo(font);
  lines.push_back(Title(std::string(name) + ": " + Num(f.FontWidth) + " x " + Num(f.FontHeight) +
                        ", codes " + Num(f.FontAsciiStart) + ".." + Num(f.FontAsciiEnd)));
  const int cell = f.FontWidth + 4;
  for (int first = f.FontAsciiStart; first <= f.FontAsciiEnd; first += 16) {
    lines.push_back({f.FontHeight + 3, [=](int y) {
                       Label(kMargin, y + (f.FontHeight - 7) / 2, Num(first));
                       SetPaneFont(font);
                       for (int c = first; c < first + 16 && c <= f.FontAsciiEnd; ++c)
                         PaneWrtChar(uint8_t(c), uint16_t(kMargin + 24 + (c - first) * cell),
                                     uint16_t(y), kInk, kPaper);
                     }});
  }
}

void Samples(std::vector<Line>& lines) {
  lines.push_back(Title("Text"));
  auto text = [](fontptr font, bool proportional, const std::string& s) {
    const fontinfo f = ReadFontInfo(font);
    return Line{f.FontBottom + 4, [=](int y) {
                  SetPaneFont(font);
                  SetProportional(proportional);
                  OutPGTextXY(kMargin, uint16_t(y), kInk, kPaper, s);
                }};
  };
  lines.push_back(
      text(FONT14, true, "FONT14 proportional: The quick brown fox jumps over 12 lazy dogs."));
  lines.push_back(text(FONT14, false, "FONT14 fixed: The quick brown fox jumps."));
  lines.push_back(
      text(FONT07CP, true,
           "FONT07CP proportional: THE QUICK BROWN FOX, the quick brown fox. \x1C\x1D\x1E\x1F"));
  lines.push_back(text(
      F8x8bold, false,
      "F8x8bold: \xC9\xCD\xCD\xBB \xB0\xB1\xB2\xDB \xE0\xE1\xE2\xE3 \x9B\x9C\x9D \xF1\xF6\xFB"));
  lines.push_back({18, [](int y) {
                     SetPaneFont(FONT14);
                     SetProportional(true);
                     UnderlineCharStatus = true;
                     OutPGTextXY(kMargin, uint16_t(y), kInk, kPaper, "Underlined");
                     UnderlineCharStatus = false;
                     ActivePaneMode.SetJagged(true);
                     OutPGTextXY(kMargin + 120, uint16_t(y), kInk, kPaper, "Jagged rows");
                     ActivePaneMode.SetJagged(false);
                     ActivePaneMode.Settransparency(255);
                     OutPGTextXY(kMargin + 240, uint16_t(y), kPaper, kInk, "Drawn background");
                     ActivePaneMode.Settransparency(0);
                   }});
}

// The book names in Chinese, each after its number, as many to a line as fit.
void BookNames(std::vector<Line>& lines, int width) {
  lines.push_back(Title("The 66 books in the Chinese glyph font"));
  const int cell = 20 + 96 + 8;
  const int perLine = std::max(1, (width - kMargin) / cell);
  for (int first = GENESIS; first <= REVELATION; first += perLine) {
    lines.push_back({20, [=](int y) {
                       for (int b = first; b < first + perLine && b <= REVELATION; ++b) {
                         const int x = kMargin + (b - first) * cell;
                         Label(x, y + 5, Num(b));
                         SetPaneFont(pgcfnt);
                         OutPGTextXY(uint16_t(x + 18), uint16_t(y), kInk, kPaper,
                                     bbname[b][chinese]);
                       }
                     }});
  }
}

// Cuts the sections into pages of the screen's height (a footer line kept free). A section
// that fits on a page but not in what is left of the current one starts a new page; a longer
// one runs on over as many pages as it needs.
using Section = std::vector<Line>;
std::vector<Section> Paginate(const std::vector<Section>& sections, int height) {
  const int room = height - 12 - kMargin;
  std::vector<Section> pages(1);
  int used = 0;
  auto newPage = [&] {
    pages.emplace_back();
    used = 0;
  };
  for (const Section& s : sections) {
    int total = 0;
    for (const Line& l : s) total += l.height;
    if (used > 0 && used + total > room && total <= room) newPage();
    for (const Line& l : s) {
      if (used > 0 && used + l.height > room) newPage();
      pages.back().push_back(l);
      used += l.height;
    }
  }
  return pages;
}

void ShowPage(const std::vector<Section>& pages, std::size_t n, const std::string& mode) {
  FastBar(0, 0, ActivePaneMode.Maxx(), ActivePaneMode.Maxy(), kPaper);
  int y = kMargin;
  for (const Line& l : pages[n]) {
    l.draw(y);
    y += l.height;
  }
  Label(kMargin, ActivePaneMode.Maxy() - 9,
        mode + "   page " + Num(int(n) + 1) + " of " + Num(int(pages.size())) +
            "   Space: next page   PgUp: back   Esc: quit");
}

// The next key's scan code (waits for it): Esc, a captured key, from the toolkit's ring, the
// others from the BIOS.
uint8_t ReadKey() {
  for (;;) {
    while (PaneKeyPressed())
      if ((PaneReadkey() & 0xFF) == 0x01) return 0x01;
    Registers r;
    r.ax = 0x0100;
    Intr(0x16, r);
    if (!r.zero()) {
      r = Registers();
      Intr(0x16, r);
      return r.ah();
    }
    WaitForInterrupt();
  }
}

void FontSheet() {
  StartPaneUnits();
  pgcwordsInit();
  pgcfontInit();
  EasyPane();
  GraphDefaults();  // the sheets are drawn with the graphics defaults
  const String mode = ActivePaneMode.ModeName();

  std::vector<Section> sections(6);
  GlyphRows(sections[0], FONT07CP, "FONT07CP");
  GlyphRows(sections[1], FONT14, "FONT14");
  GlyphRows(sections[2], F8x8bold, "F8x8bold");
  Samples(sections[3]);
  GlyphRows(sections[4], pgcfnt, "pgcfnt");
  BookNames(sections[5], ActivePaneMode.Maxx() + 1);
  const auto pages = Paginate(sections, ActivePaneMode.Maxy() + 1);

  std::size_t page = 0;
  for (;;) {
    ShowPage(pages, page, mode.str());
    const uint8_t key = ReadKey();
    if (key == 0x01) break;  // Esc
    if (key == 0x39 || key == 0x1C || key == 0x51)
      page = (page + 1) % pages.size();                                // Space, Enter, PgDn
    if (key == 0x49) page = (page + pages.size() - 1) % pages.size();  // PgUp
  }
  AbortExit("font sheets done");
}

}  // namespace

int main(int argc, char** argv) {
  return pane::HostMain(argc, argv, FontSheet);
}
