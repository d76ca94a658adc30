// The Bible name tables: English names, glyph-code strings and the GB2312 names.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/pgcwords.h"

namespace pane {
namespace {

// The characters of a name start at bytes[1], so the copy begins one past begin() and takes size()
// bytes: a name of three glyph codes gives bytes[1] to bytes[3].
std::vector<uint8_t> Bytes(const BibleName& s) {
  return {s.bytes.begin() + 1, s.bytes.begin() + 1 + s.size()};
}

TEST(NameTables, CoverRowIsEmptyAndOtherColumnsReadEmpty) {
  EXPECT_TRUE(bbname[COVER][english].empty());
  EXPECT_TRUE(bbname[COVER][chinese].empty());
  // The tables have no pinyin or greek column: asking for one gives an empty string.
  EXPECT_TRUE(bbname[GENESIS][pinyin].empty());
  EXPECT_TRUE(bbname[GENESIS][none].empty());
  EXPECT_TRUE(CWord[2][greek].empty());
  EXPECT_EQ(bbname[GENESIS][english], "GENESIS");
  EXPECT_EQ(bbname[Mark][english], "MARK");
  // The name holds no spaces, while the numbered books read as a digit, a space and the name:
  // IIIJOHN is "3 JOHN".
  EXPECT_EQ(bbname[SONGOFSOLOMON][english], "SONGOFSOLOMON");
  EXPECT_EQ(bbname[IIIJOHN][english], "3 JOHN");
}

TEST(NameTables, LongestEnglishNamesFillTheString) {
  for (Tbn b : {ITHESSALONIANS, IITHESSALONIANS}) {
    EXPECT_EQ(bbname[b][english].size(), 15u);
    // With 15 characters counted from index 1 the last one sits at bytes[15]; an off-by-one in the
    // storage would show here.
    EXPECT_EQ(bbname[b][english].bytes[15], bbname[b][english].view().back());
  }
  EXPECT_EQ(bbname[ITHESSALONIANS][english], "1 THESSALONIANS");
  EXPECT_EQ(bbname[IITHESSALONIANS][english], "2 THESSALONIANS");
  for (int b = GENESIS; b <= REVELATION; ++b) {
    const BibleName& n = bbname[b][english];
    EXPECT_GE(n.size(), 3u) << b;
    // The bytes after a name must be zero, so no remains of other text follow it. For a name of 15
    // characters the loop has nothing to check.
    for (std::size_t i = n.size() + 1; i <= 15; ++i) EXPECT_EQ(n.bytes[i], 0) << b;
  }
}

TEST(NameTables, GlyphCodeStringsHoldTheKnownExamples) {
  // The codes run on from book to book where new characters come in: GENESIS takes 0x5E to 0x60
  // and EXODUS goes on with 0x61 to 0x64.
  EXPECT_EQ(Bytes(bbname[GENESIS][chinese]), (std::vector<uint8_t>{0x5E, 0x5F, 0x60}));
  EXPECT_EQ(Bytes(bbname[EXODUS][chinese]), (std::vector<uint8_t>{0x61, 0x62, 0x63, 0x64}));
  EXPECT_EQ(Bytes(bbname[JUDGES][chinese]), (std::vector<uint8_t>{0x6E, 0x6F}));
  EXPECT_EQ(Bytes(bbname[REVELATION][chinese]), (std::vector<uint8_t>{0xC6, 0xC7, 0xC8}));
  EXPECT_EQ(Bytes(CWord[0][chinese]), (std::vector<uint8_t>{0xCD}));
  EXPECT_EQ(Bytes(CWord[2][chinese]), (std::vector<uint8_t>{0xCB, 0xCC}));
  EXPECT_EQ(Bytes(CWord[22][chinese]), (std::vector<uint8_t>{0xDE, 0xDF, 0xE9}));
  EXPECT_EQ(CWord[0][english], "NO WORD");
  EXPECT_EQ(CWord[22][english], "PRINTER");
}

TEST(NameTables, BooksUse94To200AndWordsAddTheCodesUpTo233) {
  std::set<int> bookCodes;
  for (int b = GENESIS; b <= REVELATION; ++b) {
    const BibleName& n = bbname[b][chinese];
    EXPECT_GE(n.size(), 2u) << b;
    EXPECT_LE(n.size(), 6u) << b;
    for (uint8_t c : Bytes(n)) bookCodes.insert(c);
  }
  // Together the three checks prove that there are no gaps: 94 to 200 is 200 - 94 + 1 = 107 codes,
  // so 107 distinct values between those ends must be all of them.
  EXPECT_EQ(bookCodes.size(), 107u);
  EXPECT_EQ(*bookCodes.begin(), 94);
  EXPECT_EQ(*bookCodes.rbegin(), 200);

  std::set<int> wordCodes;
  for (int i = 0; i <= CWordHi; ++i) {
    const BibleName& n = CWord[i][chinese];
    EXPECT_GE(n.size(), 1u) << i;
    EXPECT_LE(n.size(), 4u) << i;
    EXPECT_FALSE(CWord[i][english].empty()) << i;
    for (uint8_t c : Bytes(n)) {
      EXPECT_GE(c, CGlyphFirst) << i;
      EXPECT_LE(c, CGlyphLast) << i;
      // A word may also use a code of the books' range; such a code passes the range check above
      // but is not counted among the 33 from 201 to 233.
      if (c > 200) wordCodes.insert(c);
    }
  }
  // Every code from 201 up is some word's character: no glyph goes unused.
  EXPECT_EQ(wordCodes.size(), 33u);
  EXPECT_EQ(*wordCodes.begin(), 201);
  EXPECT_EQ(*wordCodes.rbegin(), 233);
}

TEST(NameTables, EveryGlyphCodeShowsItsOwnHanzi) {
  std::set<std::pair<int, int>> seen;
  for (std::size_t i = 0; i < CGlyphCount; ++i) {
    // The table is indexed from zero, so entry i belongs to code i + CGlyphFirst.
    const GBChar g = CGlyphChar[i];
    // GB2312 keeps its hanzi on rows 16..87.
    EXPECT_GE(g.row, 16) << i;
    EXPECT_LE(g.row, 87) << i;
    EXPECT_GE(g.col, 1) << i;
    EXPECT_LE(g.col, 94) << i;
    // insert reports false for a pair already in the set, so two codes that show the same hanzi
    // fail here.
    EXPECT_TRUE(seen.insert({g.row, g.col}).second) << "code " << i + CGlyphFirst;
  }
  // 创 (B4 B4) is the first code, 机 (BB FA) the last.
  EXPECT_EQ(CGlyphChar.front(), (GBChar{0xB4 - 0xA0, 0xB4 - 0xA0}));
  EXPECT_EQ(CGlyphChar.back(), (GBChar{0xBB - 0xA0, 0xFA - 0xA0}));
}

TEST(NameTables, GB2312NamesAreFilledAtStartUp) {
  // Every entry starts with old text, so the checks below pass only if pgcwordsInit writes each
  // row, the empty COVER row included.
  for (BibleName& n : cbbname) n.Assign("left over");  // by an earlier program
  pgcwordsInit();
  EXPECT_TRUE(cbbname[COVER].empty());
  std::size_t longest = 0;
  for (int b = GENESIS; b <= REVELATION; ++b) {
    const std::size_t n = cbbname[b].size();
    EXPECT_GE(n, 4u) << b;
    EXPECT_LE(n, 12u) << b;
    EXPECT_EQ(n % 2, 0u) << b;
    // Each glyph code turns into one two-byte GB2312 character: the three codes of GENESIS become
    // six bytes.
    EXPECT_EQ(n, 2 * bbname[b][chinese].size()) << b;
    // Row and column start at 1 and each has 0xA0 added, so no byte of a name can be below 0xA1.
    for (uint8_t c : Bytes(cbbname[b])) EXPECT_GE(c, 0xA1) << b;
    longest = std::max(longest, n);
  }
  EXPECT_EQ(longest, 12u);
  // Comparing the two conditions checks both directions: the Thessalonians books have 12 bytes,
  // which is six characters, and no other book does.
  for (int b = GENESIS; b <= REVELATION; ++b)
    EXPECT_EQ(cbbname[b].size() == 12, b == ITHESSALONIANS || b == IITHESSALONIANS) << b;

  EXPECT_EQ(Bytes(cbbname[GENESIS]), (std::vector<uint8_t>{0xB4, 0xB4, 0xCA, 0xC0, 0xBC, 0xCD}));
  EXPECT_EQ(Bytes(cbbname[PROVERBS]), (std::vector<uint8_t>{0xF3, 0xF0, 0xD1, 0xD4}));
  EXPECT_EQ(Bytes(cbbname[ITHESSALONIANS]),
            (std::vector<uint8_t>{0xCC, 0xFB, 0xC2, 0xDE, 0xC4, 0xE1, 0xE5, 0xC8, 0xC7, 0xB0, 0xCA,
                                  0xE9}));
  EXPECT_EQ(Bytes(cbbname[Mark]),
            (std::vector<uint8_t>{0xC2, 0xED, 0xBF, 0xC9, 0xB8, 0xA3, 0xD2, 0xF4}));
  EXPECT_EQ(Bytes(cbbname[REVELATION]), (std::vector<uint8_t>{0xC6, 0xF4, 0xCA, 0xBE, 0xC2, 0xBC}));

  // Start-up may run again (a second program start in one process) with the same result.
  cbbname[GENESIS].Assign("x");
  // GENESIS holds the one-byte "x" at this point, so a length of 6 afterwards can come only from
  // this second call.
  pgcwordsInit();
  EXPECT_EQ(cbbname[GENESIS].size(), 6u);
}

}  // namespace
}  // namespace pane
