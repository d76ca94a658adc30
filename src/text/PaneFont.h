// PaneFont: the bitmap font format and the toolkit's three built-in fonts. A font block is a
// 10-byte header (`fontinfo`), a table of 256 character widths that begins on the header's
// last byte (byte 9 is both `FontByteWidth` and the width of code 0), then the glyphs of the
// codes FontAsciiStart..FontAsciiEnd, each FontHeight rows of FontByteWidth bytes, bit 7 of a
// row's first byte the leftmost pixel. A `fontptr` is the far address of a block in the
// machine's memory, as the mode record's `FontTable` holds it.
//
// Start-up (`PaneFontInit`, after `FastGrphInit`) places FONT07CP, FONT14 and F8x8bold back to
// back in the program's static data and makes F8x8bold the font of a freshly selected mode.
#pragma once

#include <cstdint>
#include <limits>

#include "platform/core/Memory.h"

namespace pane {

using fontptr = FarPtr;

// Byte offsets inside a font block.
namespace fontofs {
constexpr uint32_t kSignature = 0;  // "TR" (54h 52h); never checked
constexpr uint32_t kHeight = 2;
constexpr uint32_t kWidth = 3;
constexpr uint32_t kAsciiStart = 4;
constexpr uint32_t kAsciiEnd = 5;
constexpr uint32_t kTop = 6;
constexpr uint32_t kBase = 7;
constexpr uint32_t kBottom = 8;
constexpr uint32_t kByteWidth = 9;
constexpr uint32_t kWidths = 9;    // width of code c at kWidths + c
constexpr uint32_t kGlyphs = 265;  // the first glyph
}  // namespace fontofs

// The header of a font block, read byte by byte.
struct fontinfo {
  uint16_t Fontsignature = 0;
  uint8_t FontHeight = 0;
  uint8_t FontWidth = 0;
  uint8_t FontAsciiStart = 0;
  uint8_t FontAsciiEnd = 0;
  uint8_t FontTop = 0;
  uint8_t FontBase = 0;
  uint8_t FontBottom = 0;
  uint8_t FontByteWidth = 0;
};

// The header of the block at font (bytes beyond the address space read as 0).
fontinfo ReadFontInfo(fontptr font);
// The bytes the block claims: 265 and the glyphs of its code range (none when the range is
// empty, FontAsciiStart > FontAsciiEnd).
uint32_t FontBlockSize(const fontinfo& f);
// True when every byte the block at font claims lies inside the address space and, where
// room is given, inside the room bytes from font on. A nil pointer is no block.
bool FontBlockFits(fontptr font, uint32_t room = std::numeric_limits<uint32_t>::max());

// The built-in fonts (nil until start-up): the 6 x 7 menu font, the 8 x 14 standard text font
// and the 8 x 8 font with code page 437's upper half.
extern fontptr FONT07CP;
extern fontptr FONT14;
extern fontptr F8x8bold;

// Where a constant block of the program lies: placed once per machine, in the machine with
// serial `machine` (a new machine has fresh memory and places it again).
struct PlacedBlock {
  uint32_t machine = 0;
  FarPtr at;
};
// Copies the bytes into the program's static data (16-byte aligned), in a block made the
// first time in this machine and written again at every later call, so the block holds the
// program's bytes whatever was written over them; returns the block's address.
FarPtr PlaceConstantBlock(PlacedBlock& where, const uint8_t* bytes, uint32_t size);

// Unit start-up: places the three blocks and sets `DefaultModeFont` to F8x8bold. Runs after
// FastGrphInit, which clears DefaultModeFont.
void PaneFontInit();

}  // namespace pane
