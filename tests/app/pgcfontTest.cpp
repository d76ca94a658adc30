// The Chinese glyph font block and its GB2312 map.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <vector>

#include "app/pgcfont.h"
#include "platform/core/Memory.h"
#include "platform/core/Runtime.h"
#include "support/MachineFixture.h"

namespace pane {
namespace {

constexpr int kGlyphBytes = 34;  // 17 rows of 2 bytes

const uint8_t* Glyph(int c) {
  return pgcfntData + 265 + (c - 32) * kGlyphBytes;
}

bool HasInk(int c) {
  for (int i = 0; i < kGlyphBytes; ++i)
    if (Glyph(c)[i]) return true;
  return false;
}

TEST(ChineseFont, HeaderWidthsSizeAndPadding) {
  EXPECT_EQ(sizeof pgcfntData, 7881u + 34u);
  const std::array<uint8_t, 10> header = {0x54, 0x52, 17, 16, 32, 255, 0, 14, 17, 2};
  for (std::size_t i = 0; i < header.size(); ++i) EXPECT_EQ(pgcfntData[i], header[i]) << i;
  EXPECT_EQ(265u + 224u * kGlyphBytes, pgcfntSize);
  // Byte 9 is both the byte width and the width of code 0.
  for (int c = 1; c <= 31; ++c) EXPECT_EQ(pgcfntData[9 + c], 0) << c;
  for (int c = 32; c <= 255; ++c) EXPECT_EQ(pgcfntData[9 + c], 16) << c;
  for (std::size_t i = pgcfntSize; i < sizeof pgcfntData; ++i) EXPECT_EQ(pgcfntData[i], 0) << i;
}

TEST(ChineseFont, GlyphsKeepTheCellRulesAndInkWhereCharactersAre) {
  for (int c = 32; c <= 255; ++c) {
    const uint8_t* g = Glyph(c);
    EXPECT_EQ(g[32] | g[33], 0) << "row 16 of glyph " << c;
    for (int row = 0; row < 17; ++row) EXPECT_EQ(g[row * 2 + 1] & 1, 0) << "column 15 of " << c;
    EXPECT_EQ(HasInk(c), c >= 33 && c <= 233) << c;
  }
}

TEST(ChineseFont, GlyphsAreAllDifferent) {
  std::set<std::vector<uint8_t>> seen;
  for (int c = 33; c <= 233; ++c)
    EXPECT_TRUE(seen.insert({Glyph(c), Glyph(c) + kGlyphBytes}).second) << c;
}

using ChineseFontStartUp = testing::MachineTest;

TEST_F(ChineseFontStartUp, Gbmap) {
  pgcfontInit();
  EXPECT_EQ(gbmap[255], (GBChar{0, 0}));
  EXPECT_EQ(gbmap[32], (GBChar{1, 1}));
  EXPECT_EQ(gbmap[65], (GBChar{3, 65}));
  EXPECT_EQ(gbmap[33], (GBChar{3, 33}));
  EXPECT_EQ(gbmap[93], (GBChar{3, 93}));
  EXPECT_EQ(gbmap[94], (GBChar{0xB4 - 0xA0, 0xB4 - 0xA0}));  // 创
  for (int c = 0; c < 32; ++c) EXPECT_EQ(gbmap[c], (GBChar{0, 0})) << c;
  for (int c = 234; c <= 255; ++c) EXPECT_EQ(gbmap[c], (GBChar{0, 0})) << c;
  for (int c = CGlyphFirst; c <= CGlyphLast; ++c) EXPECT_NE(gbmap[c], (GBChar{0, 0})) << c;
}

// The glyph-code strings and the glyphs form one data set: spelled through gbmap, every
// book's codes give exactly its GB2312 name.
TEST_F(ChineseFontStartUp, BookCodesSpellTheGB2312Names) {
  pgcwordsInit();
  pgcfontInit();
  for (int b = GENESIS; b <= REVELATION; ++b) {
    const BibleName& codes = bbname[b][chinese];
    std::vector<uint8_t> spelled;
    for (std::size_t i = 1; i <= codes.size(); ++i) {
      const GBChar g = gbmap[codes[i]];
      spelled.push_back(static_cast<uint8_t>(0xA0 + g.row));
      spelled.push_back(static_cast<uint8_t>(0xA0 + g.col));
    }
    const BibleName& gb = cbbname[b];
    EXPECT_EQ(spelled, std::vector<uint8_t>(gb.bytes.begin() + 1, gb.bytes.begin() + 1 + gb.size()))
        << "book " << b << " " << bbname[b][english].str();
  }
}

// Start-up places the block with its padding in the machine's memory, once per machine;
// run again, it puts back the block, the map and the pointer as they started.
TEST_F(ChineseFontStartUp, PlacesTheBlockOnce) {
  pgcfnt = FarPtr(0x1234, 5);  // whatever an earlier program left
  pgcfontInit();
  ASSERT_FALSE(pgcfnt.IsNil());
  EXPECT_EQ(pgcfnt.Linear() % 16, 0u);
  EXPECT_EQ(std::memcmp(HostPtr(pgcfnt), pgcfntData, sizeof pgcfntData), 0);
  const FarPtr first = pgcfnt;
  const FarPtr next = AllocStatic(16, 16);
  HostPtr(first)[300] ^= 0xFF;
  pgcfnt = NilPtr;
  gbmap[40] = GBChar{9, 9};
  pgcfontInit();
  EXPECT_EQ(pgcfnt, first);
  EXPECT_EQ(std::memcmp(HostPtr(pgcfnt), pgcfntData, sizeof pgcfntData), 0);
  EXPECT_EQ(gbmap[40], (GBChar{3, 40}));
  EXPECT_EQ(AllocStatic(16, 16).Linear(), next.Linear() + 16);  // nothing placed again
  // A new machine has fresh memory, even where the old one lay: the block is placed again.
  Remake();
  pgcfontInit();
  EXPECT_EQ(std::memcmp(HostPtr(pgcfnt), pgcfntData, sizeof pgcfntData), 0);
}

}  // namespace
}  // namespace pane
