// pgcwords: the Bible name tables. `bbname` gives every book (COVER..REVELATION) its English
// name and its Chinese name as glyph codes of the Chinese glyph font; `CWord` holds 23 common
// interface words the same way; `cbbname` holds the books' Chinese names in GB2312 and is
// filled by pgcwordsInit(). `CGlyphChar` records which GB2312 character each Chinese glyph
// code 94..233 shows: the glyph font and its map are built from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "app/BibleTypes.h"
#include "platform/core/PString.h"

namespace pane {

using BibleName = PString<15>;

// One row of a name table: a string for each language column (english and chinese).
// Any other language reads as the empty string.
struct LangNames {
  std::array<BibleName, 2> col{};  // [0] english, [1] chinese

  const BibleName& operator[](lang l) const {
    static const BibleName kNoColumn{};
    return (l == english || l == chinese) ? col[l - english] : kNoColumn;
  }
};

// A character of the GB2312 94 x 94 grid: row and column 1..94; (0, 0) is no character.
struct GBChar {
  uint8_t row = 0;
  uint8_t col = 0;
  bool operator==(const GBChar&) const = default;
};

constexpr int CWordHi = 22;

// Glyph codes of the Chinese characters: the book names use 94..200, CWord 201..233
// together with a few of the book names' codes.
constexpr uint8_t CGlyphFirst = 94;
constexpr uint8_t CGlyphLast = 233;
constexpr std::size_t CGlyphCount = CGlyphLast - CGlyphFirst + 1;

extern const std::array<LangNames, REVELATION + 1> bbname;
extern const std::array<LangNames, CWordHi + 1> CWord;
// Indexed by book ordinal 1..66; entry 0 (COVER) has no name and stays empty.
extern std::array<BibleName, REVELATION + 1> cbbname;
// The GB2312 character of glyph code c, at index c - CGlyphFirst.
extern const std::array<GBChar, CGlyphCount> CGlyphChar;

// Start-up of the unit: fills cbbname[1..66] with the books' GB2312 names.
void pgcwordsInit();

}  // namespace pane
