#include "text/PaneFont.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "graphics/FastGrph.h"
#include "platform/core/Runtime.h"
#include "text/PaneFontData.h"

namespace pane {

fontptr FONT07CP;
fontptr FONT14;
fontptr F8x8bold;

namespace {

PlacedBlock g_builtins;

}  // namespace

fontinfo ReadFontInfo(fontptr font) {
  const Memory& m = Mem();
  const uint32_t at = font.Linear();
  fontinfo f;
  // The record has the header's layout: inside the address space one copy fills it (built
  // field by field, its parts were stored apart and loaded again as one word, which stalls).
  static_assert(sizeof(fontinfo) == fontofs::kByteWidth + 1 &&
                offsetof(fontinfo, FontByteWidth) == fontofs::kByteWidth);
  if constexpr (std::endian::native == std::endian::little) {
    if (Memory::Room(at) >= sizeof f) {
      std::memcpy(&f, m.Data() + at, sizeof f);
      return f;
    }
  }
  f.Fontsignature = m.ReadW(at + fontofs::kSignature);
  f.FontHeight = m.ReadB(at + fontofs::kHeight);
  f.FontWidth = m.ReadB(at + fontofs::kWidth);
  f.FontAsciiStart = m.ReadB(at + fontofs::kAsciiStart);
  f.FontAsciiEnd = m.ReadB(at + fontofs::kAsciiEnd);
  f.FontTop = m.ReadB(at + fontofs::kTop);
  f.FontBase = m.ReadB(at + fontofs::kBase);
  f.FontBottom = m.ReadB(at + fontofs::kBottom);
  f.FontByteWidth = m.ReadB(at + fontofs::kByteWidth);
  return f;
}

uint32_t FontBlockSize(const fontinfo& f) {
  // Without this return the unsigned count below would wrap: start 5 and end 3 would give
  // 4294967295 codes.
  if (f.FontAsciiStart > f.FontAsciiEnd) return fontofs::kGlyphs;
  const uint32_t codes = uint32_t(f.FontAsciiEnd) - f.FontAsciiStart + 1;
  // For example, 99 codes of 14 rows with one byte each claim 265 + 1386 = 1651 bytes, the value
  // of FONT14Size.
  return fontofs::kGlyphs + codes * f.FontHeight * f.FontByteWidth;
}

bool FontBlockFits(fontptr font, uint32_t room) {
  if (font.IsNil()) return false;
  const uint32_t at = font.Linear();
  // The header alone must lie inside before it can be read.
  if (Memory::Room(at) < fontofs::kGlyphs || room < fontofs::kGlyphs) return false;
  const uint32_t size = FontBlockSize(ReadFontInfo(font));
  return size <= Memory::Room(at) && size <= room;
}

FarPtr PlaceConstantBlock(PlacedBlock& where, const uint8_t* bytes, uint32_t size) {
  if (where.machine != MachineSerial() || where.at.IsNil()) {
    where.at = AllocStatic(size, 16);
    where.machine = MachineSerial();
  }
  // Runs on every call, so a block that was already placed gets its bytes back at the same
  // address.
  Mem().Write(where.at.Linear(), bytes, size);
  return where.at;
}

void PaneFontInit() {
  const FarPtr at = PlaceConstantBlock(g_builtins, PaneFontBlocks, PaneFontBlocksSize);
  // One data segment, the three blocks back to back in it.
  FONT07CP = FarPtr(at.seg, uint16_t(at.ofs + FONT07CPOffset));
  FONT14 = FarPtr(at.seg, uint16_t(at.ofs + FONT14Offset));
  F8x8bold = FarPtr(at.seg, uint16_t(at.ofs + F8x8boldOffset));
  DefaultModeFont = F8x8bold;
}

}  // namespace pane
