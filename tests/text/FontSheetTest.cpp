// A sheet of every glyph of each font, drawn in every driver, against a golden hash of its
// pixels (tests/data/fontsheets.txt). Set PANE_UPDATE_GOLDEN=1 to write the hashes anew after
// a deliberate change of the glyphs or the drawing, and look at the sheets (examples/fontsheet)
// before committing them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "text/TextFixture.h"

namespace pane {
namespace {

using testing::kTextModes;
using testing::ModeCaseName;
using testing::TextModeTest;

const std::string kGoldenFile = std::string(PANE_TEST_DATA) + "/fontsheets.txt";

std::map<std::string, std::string> ReadGolden() {
  std::map<std::string, std::string> g;
  std::ifstream in(kGoldenFile);
  std::string mode, font, hash;
  while (in >> mode >> font >> hash) g[mode + " " + font] = hash;
  return g;
}

void WriteGolden(const std::map<std::string, std::string>& g) {
  std::ofstream out(kGoldenFile);
  for (const auto& [key, hash] : g) out << key << " " << hash << "\n";
}

// Every code of the font from its first to its last, 16 to a row, in fixed cells with a
// two-pixel gap, from (4, 4).
void DrawSheet(fontptr font) {
  FastBar(0, 0, ActivePaneMode.Maxx(), ActivePaneMode.Maxy(), 0);
  SetPaneFont(font);
  const fontinfo f = ReadFontInfo(font);
  const int cw = f.FontWidth + 2, ch = f.FontHeight + 2;
  for (int c = f.FontAsciiStart; c <= f.FontAsciiEnd; ++c) {
    const int i = c - f.FontAsciiStart;
    PaneWrtChar(uint8_t(c), uint16_t(4 + (i % 16) * cw), uint16_t(4 + (i / 16) * ch), 15, 0);
  }
}

// FNV-1a over the pixel values of the screen as video memory holds them.
std::string PixelHash() {
  uint64_t h = 1469598103934665603ull;
  const int w = ActivePaneMode.Maxx() + 1, hgt = ActivePaneMode.Maxy() + 1;
  for (int y = 0; y < hgt; ++y)
    for (int x = 0; x < w; ++x) {
      h ^= uint64_t(testing::PixelAt(x, y) & 0xFF);
      h *= 1099511628211ull;
    }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

using FontSheet = TextModeTest;

TEST_P(FontSheet, MatchesItsGoldenHash) {
  const bool update = std::getenv("PANE_UPDATE_GOLDEN") != nullptr;
  std::map<std::string, std::string> golden = ReadGolden();
  const std::string mode = GetParam().mode;
  RunText([&] {
    const std::pair<const char*, fontptr> fonts[] = {
        {"FONT07CP", FONT07CP}, {"FONT14", FONT14}, {"F8x8bold", F8x8bold}, {"pgcfnt", pgcfnt}};
    for (const auto& [name, font] : fonts) {
      DrawSheet(font);
      const std::string key = mode + " " + name;
      const std::string hash = PixelHash();
      if (update)
        golden[key] = hash;
      else
        EXPECT_EQ(hash, golden[key])
            << key << " (no golden hash yet: run with PANE_UPDATE_GOLDEN=1)";
    }
  });
  if (update) WriteGolden(golden);
}

INSTANTIATE_TEST_SUITE_P(Modes, FontSheet, ::testing::ValuesIn(kTextModes), ModeCaseName);

}  // namespace
}  // namespace pane
