// A full screen of text on the 640x480 16-colour screen: 34 lines of 80 FONT14 characters and
// 28 lines of 40 Chinese glyphs (pgcfnt), each drawn with OutPGTextXY, against memcpy of the
// screen's 153,600 bytes (four planes of 38,400) timed beside them in the same iterations
// (bench/SameRun.h). Every text benchmark reports `x_memcpy`, its time over the memcpy's, and
// the characters drawn.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "SameRun.h"
#include "app/pgcfont.h"
#include "app/pgcwords.h"
#include "graphics/FastGrph.h"
#include "graphics/PGraph.h"
#include "platform/core/Machine.h"
#include "platform/core/Runtime.h"
#include "shell/PaneMain.h"
#include "text/PaneFont.h"
#include "text/PaneText.h"

namespace {

using namespace pane;

constexpr std::size_t kScreenBytes = 4 * 80 * 480;

// Lines of text that fill the screen in the current font, fixed spacing.
std::vector<std::string> ScreenOfText(const std::string& pattern) {
  const int cols = (ActivePaneMode.Maxx() + 1) / PaneCharMaxWidth();
  const int rows = (ActivePaneMode.Maxy() + 1) / PaneCharHeight();
  std::vector<std::string> lines;
  for (int r = 0; r < rows; ++r) {
    std::string s;
    for (int c = 0; c < cols; ++c) s += pattern[std::size_t(r * cols + c) % pattern.size()];
    lines.push_back(s);
  }
  return lines;
}

void DrawScreen(benchmark::State& state, fontptr font, const std::string& pattern,
                uint8_t transparency) {
  SetPaneFont(font);
  SetProportional(false);
  ActivePaneMode.Settransparency(transparency);
  const std::vector<std::string> lines = ScreenOfText(pattern);
  const uint16_t h = PaneCharHeight();
  uint16_t colour = 0;
  samerun::AgainstMemcpy(state, kScreenBytes, [&] {
    colour = uint16_t((colour + 1) & 15);
    for (std::size_t r = 0; r < lines.size(); ++r)
      OutPGTextXY(0, uint16_t(r * h), colour, 0, lines[r]);
    benchmark::ClobberMemory();
  });
  state.counters["chars"] = double(lines.size() * lines[0].size());
  ActivePaneMode.Settransparency(0);
}

std::string Ascii() {
  std::string s;
  for (int c = 32; c < 127; ++c) s += char(c);
  return s;
}

std::string ChineseNames() {
  std::string s;
  for (int b = GENESIS; b <= REVELATION; ++b) s += bbname[b][chinese].str();
  return s;
}

void Font14Screen(benchmark::State& state) {
  DrawScreen(state, FONT14, Ascii(), 0);
}
BENCHMARK(Font14Screen)->Name("OutPGTextXY_FONT14_80x34")->UseManualTime();

void Font14ScreenOpaque(benchmark::State& state) {
  DrawScreen(state, FONT14, Ascii(), 255);
}
BENCHMARK(Font14ScreenOpaque)->Name("OutPGTextXY_FONT14_80x34_background")->UseManualTime();

void ChineseScreen(benchmark::State& state) {
  DrawScreen(state, pgcfnt, ChineseNames(), 0);
}
BENCHMARK(ChineseScreen)->Name("OutPGTextXY_pgcfnt_40x28")->UseManualTime();

void ChineseScreenOpaque(benchmark::State& state) {
  DrawScreen(state, pgcfnt, ChineseNames(), 255);
}
BENCHMARK(ChineseScreenOpaque)->Name("OutPGTextXY_pgcfnt_40x28_background")->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  return samerun::RunInMachine(argc, argv, [] {
    StartPaneUnits();
    pgcwordsInit();
    pgcfontInit();
    EasyPane();  // the machine's VGA: 640x480x16
    GraphDefaults();
  });
}
