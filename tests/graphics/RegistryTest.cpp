// The driver registry: the carried images and their mode records, the checks of an image,
// the move to a 16-byte boundary, the driver file table, mode selection with driver files
// found along "PATH", switching modes on each adapter, and the saved start-up mode.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GraphicsFixture.h"
#include "graphics/PGIDriver.h"
#include "platform/core/Cpu.h"
#include "platform/dos/Dos.h"
#include "platform/core/Runtime.h"

namespace pane {
namespace {

using testing::GraphicsTest;
using testing::PixelAt;
using testing::RegisterCarriedDrivers;

// The bound of 100 ends the walk even if a bad link makes the chain circular, so the test fails on
// a count of 100 instead of hanging.
int CountModes() {
  int n = 0;
  for (VideoInfoPtr m = DrvInfoTable; m && n < 100; m = m.Nextmodeptr()) ++n;
  return n;
}

// Walks from the head of the chain, so the result keeps the chain's order. It stops at 100 names
// for the same reason as CountModes().
std::vector<std::string> ModeNames() {
  std::vector<std::string> v;
  for (VideoInfoPtr m = DrvInfoTable; m && v.size() < 100; m = m.Nextmodeptr())
    v.push_back(m.ModeName().str());
  return v;
}

// Gives the first match from the head, or a nil pointer if no record has the name. The comparison
// is exact, so case counts.
VideoInfoPtr Find(std::string_view name) {
  for (VideoInfoPtr m = DrvInfoTable; m; m = m.Nextmodeptr())
    if (m.ModeName().view() == name) return m;
  return VideoInfoPtr();
}

// Reads a length-prefixed string: the byte at `p` is the count and the characters follow at
// offsets 1 to n. "GREVGA16" is stored as 8 and then eight characters.
std::string PStr(FarPtr p) {
  const uint8_t n = Mem().ReadB(p.Linear());
  std::string s;
  for (uint8_t i = 1; i <= n; ++i) s.push_back(char(Mem().ReadB(p.Linear() + i)));
  return s;
}

// An image in machine memory (heap, 32 spare bytes), at `misalign` bytes past a 16-byte boundary.
FarPtr Place(const std::vector<uint8_t>& image, uint32_t misalign = 0) {
  // Of the 64 extra bytes, rounding up takes at most 15 and `misalign` the next few. With misalign
  // 7, at least 64 - 15 - 7 = 42 stay behind the image, which covers the 32 that callers add to
  // the size they pass.
  auto* block = static_cast<uint8_t*>(GetMem(uint32_t(image.size()) + 64));
  std::memset(block, 0xEE, image.size() + 64);
  uint32_t lin = LinearOf(block);
  // Rounds up to a multiple of 16 and then steps off it again: 12345h becomes 12350h, and with
  // misalign 5 the image starts at 12355h.
  lin = ((lin + 15) & ~15u) + misalign;
  Mem().Write(lin, image.data(), image.size());
  return FarPtr::FromLinear(lin);
}

// BIOS function 0Fh of interrupt 10h returns the current video mode in AL.
uint8_t BiosMode() {
  Registers r;
  r.ax = 0x0F00;
  Intr(0x10, r);
  return r.al();
}

TEST_F(GraphicsTest, CarriedDriversRegisterTheirModesNewestDriverFirst) {
  RunGfx([] {
    RegisterCarriedDrivers();
    // The order shows that records go in at the head one by one: the last driver registered comes
    // first, and within a driver its modes stand in reverse, from mode 5 down to mode 0 for
    // GREVGA16.
    EXPECT_EQ(ModeNames(),
              (std::vector<std::string>{"HGC1720x348x2", "HERC720x348x2", "CGA640x200x2",
                                        "TWVGA752x564x16", "TWVGA800x564x16", "TWVGA800x600x16",
                                        "SVGA800x600x16", "VGA640x480x16", "EGA640x350x16"}));
    const VideoInfoPtr vga = Find("VGA640x480x16");
    EXPECT_EQ(PStr(vga.DriverNamePtr()), "GREVGA16");
    EXPECT_EQ(vga.DriverAddr(), GREVGA16Driver().Normalized());
    // The word is read low byte first, so memory holds 'T' and then 'R'.
    EXPECT_EQ(Mem().ReadW(vga.DriverAddr().Linear()), 'T' | ('R' << 8));  // marked registered
    EXPECT_EQ(PStr(Find("CGA640x200x2").DriverNamePtr()), "GRCGABW");
    EXPECT_EQ(PStr(Find("HERC720x348x2").DriverNamePtr()), "GRHERCBW");
  });
}

TEST_F(GraphicsTest, ModeRecordsHoldTheModeTable) {
  // `number` counts within one driver and so starts again at 0 for CGA and Hercules. `bpl` is the
  // width over 8, one bit a pixel in each plane: 752 / 8 = 94. `aspectx` is relative to an aspecty
  // of 10000 in all rows.
  struct Row {
    const char* name;
    int number, w, h, colors, pages, seg, bpl, aspectx, chrh;
  };
  const Row rows[] = {
      {"EGA640x350x16", 0, 640, 350, 16, 2, 0xA000, 80, 7750, 8},
      {"VGA640x480x16", 1, 640, 480, 16, 1, 0xA000, 80, 10000, 8},
      {"SVGA800x600x16", 2, 800, 600, 16, 1, 0xA000, 100, 10000, 14},
      {"TWVGA800x600x16", 3, 800, 600, 16, 1, 0xA000, 100, 10000, 14},
      {"TWVGA800x564x16", 4, 800, 564, 16, 1, 0xA000, 100, 10000, 14},
      {"TWVGA752x564x16", 5, 752, 564, 16, 1, 0xA000, 94, 10000, 14},
      {"CGA640x200x2", 0, 640, 200, 2, 1, 0xB800, 80, 4200, 8},
      {"HERC720x348x2", 0, 720, 348, 2, 2, 0xB000, 90, 7500, 8},
      {"HGC1720x348x2", 1, 720, 348, 2, 1, 0xB000, 90, 7500, 8},
  };
  RunGfx([&] {
    RegisterCarriedDrivers();
    for (const Row& r : rows) {
      SCOPED_TRACE(r.name);
      const VideoInfoPtr m = Find(r.name);
      // ASSERT returns from the enclosing lambda, so a missing record also skips the rows after
      // it. Without this stop the reads below would go through a nil pointer.
      ASSERT_TRUE(m);
      const bool sixteen = r.colors == 16;
      EXPECT_EQ(m.ModeNumber(), r.number);
      // Limits are the last valid coordinate, not the size: 640 pixels give a Maxx of 639.
      EXPECT_EQ(m.Maxx(), r.w - 1);
      EXPECT_EQ(m.Maxy(), r.h - 1);
      EXPECT_EQ(m.MaxColor(), r.colors - 1);
      EXPECT_EQ(m.MaxPages(), r.pages);
      EXPECT_EQ(m.ScreenSeg(), r.seg);
      EXPECT_EQ(m.BytesPerLine(), r.bpl);
      EXPECT_EQ(m.aspectx(), r.aspectx);
      EXPECT_EQ(m.aspecty(), 10000);
      EXPECT_EQ(m.StdChrWidth(), 8);
      EXPECT_EQ(m.StdChrHeight(), r.chrh);
      EXPECT_EQ(m.ActivePage(), 0);
      EXPECT_EQ(m.MaxPalette(), sixteen ? 16 : 1);
      EXPECT_EQ(m.EGApaletteflag(), sixteen);
      EXPECT_EQ(m.RGBpaletteflag(), sixteen);
      EXPECT_EQ(m.clipped(), !sixteen);
      EXPECT_TRUE(m.proportionalfont());
      EXPECT_EQ(m.PaneFillMask(), 65535);
      EXPECT_EQ(m.MouseColor(), 15);
      EXPECT_EQ(m.wminx(), 0);
      EXPECT_EQ(m.wminy(), 0);
      // A fresh record's window is the whole screen, from 0,0 to Maxx,Maxy.
      EXPECT_EQ(m.wmaxx(), r.w - 1);
      EXPECT_EQ(m.wmaxy(), r.h - 1);
    }
  });
}

TEST_F(GraphicsTest, RegisteringTheSameImageTwiceFailsAndKeepsOneCopy) {
  RunGfx([] {
    EXPECT_EQ(RegisterPGIDriver(GREVGA16Driver()), grOk);
    EXPECT_EQ(RegisterPGIDriver(GREVGA16Driver()), grInvalidDriver);
    // Six is the number of modes in this one driver; a second copy linked in by mistake would give
    // 12.
    EXPECT_EQ(CountModes(), 6);
  });
}

// The unit's start-up again in the same machine puts everything back, the carried images
// with it: they register and draw as the first time, in the same place.
TEST_F(GraphicsTest, StartingTheUnitAgainInOneMachineStartsItAfresh) {
  RunGfx([] {
    Enter("VGA640x480x16");
    const FarPtr image = GREVGA16Driver();
    // Kept to compare addresses after the restart: an equal pointer means the same record at the
    // same place in memory.
    const VideoInfoPtr first = ActivePaneMode;
    // Changes the record in place, so the later check for FGNorm can pass only if the restart has
    // put the image's bytes back.
    ActivePaneMode.SetRmwBits(FGXor);
    FastBar(0, 0, 15, 15, 9);
    testing::StartGraphicsUnits();
    EXPECT_TRUE(ActivePaneMode.IsNil());
    EXPECT_EQ(CountModes(), 0);
    Enter("VGA640x480x16");
    EXPECT_EQ(GREVGA16Driver(), image);
    // All nine carried modes are there again, although only one was asked for by name.
    EXPECT_EQ(CountModes(), 9);
    EXPECT_EQ(ActivePaneMode, first);
    EXPECT_EQ(ActivePaneMode.RmwBits(), FGNorm);
    FastBar(0, 0, 15, 15, 9);
    EXPECT_EQ(PixelAt(3, 3), 9);
    EXPECT_EQ(RegisterPGIDriver(image), grInvalidDriver);  // still once per start-up
  });
}

// Damages one part of an otherwise good image.
struct Damage {
  const char* what;
  // A plain function pointer is enough because the entries below are lambdas without captures.
  // Each gets a fresh copy of the good image and may change its length as well as its bytes.
  void (*apply)(std::vector<uint8_t>& img);
};

// Index of the 0 byte that ends the text, searched from offset 4, behind the signature. Other
// positions are counted from it: +1 and +2 hold "RT", +3 and +4 the version, +5 and +6 the size,
// each low byte first, and +7 the length byte of the driver's name.
std::size_t TextZero(const std::vector<uint8_t>& img) {
  return std::size_t(std::find(img.begin() + 4, img.end(), 0) - img.begin());
}

// Where the operation table of an image starts.
std::size_t TableAt(const std::vector<uint8_t>& v) {
  // Steps over the length byte, the name and its 0 byte, then over records of 102 bytes up to the
  // word FFFFh. For "GRHERCBW" with two modes the records start at name + 10 and the table at name
  // + 10 + 204 + 2. The loop has no other end, so the image must still have its FFFFh.
  const std::size_t name = TextZero(v) + 7;
  std::size_t rec = name + 1 + v[name] + 1;
  while ((v[rec] | (v[rec + 1] << 8)) != 0xFFFF) rec += 102;
  return rec + 2;
}

// Each entry breaks one thing in a good image. Positions are worked out from the image itself, so
// an entry has to find its place before it overwrites the bytes that lead there.
const Damage kDamages[] = {
    {"signature", [](std::vector<uint8_t>& v) { v[0] = 'X'; }},
    {"no 0 byte in the first 500 bytes",
     [](std::vector<uint8_t>& v) {
       // The padding goes in front of the 0 byte, which stood at offset 4 or later and so ends up
       // at 524 or later, beyond the first 500 bytes. Everything behind it moves along unchanged.
       const std::size_t z = TextZero(v);
       std::vector<uint8_t> pad(520, 'x');
       v.insert(v.begin() + std::ptrdiff_t(z), pad.begin(), pad.end());
     }},
    {"no RT behind the text", [](std::vector<uint8_t>& v) { v[TextZero(v) + 1] = 'Q'; }},
    {"version 2.01",
     [](std::vector<uint8_t>& v) {
       v[TextZero(v) + 3] = 0x01;
       v[TextZero(v) + 4] = 0x02;
     }},
    {"name without its 0 byte",
     [](std::vector<uint8_t>& v) {
       // The length byte at `name` stays as it was; all bytes after it become 'n', so the name's
       // end is missing and no later 0 byte can stand in for it.
       const std::size_t name = TextZero(v) + 7;
       std::fill(v.begin() + std::ptrdiff_t(name) + 1, v.end(), 'n');
     }},
    {"no FFFFh before the image's end",
     [](std::vector<uint8_t>& v) {
       // Going upwards and changing the first byte of a pair leaves no pair behind, even in a
       // longer run: FF FF FF becomes FE FE FF.
       for (std::size_t i = TextZero(v) + 8; i + 1 < v.size(); ++i)
         if (v[i] == 0xFF && v[i + 1] == 0xFF) v[i] = 0xFE;
     }},
    {"size smaller than the records",
     [](std::vector<uint8_t>& v) {
       // The size word becomes 80, less than a single 102-byte record.
       v[TextZero(v) + 5] = 80;
       v[TextZero(v) + 6] = 0;
     }},
    {"operation outside the image",
     [](std::vector<uint8_t>& v) {
       const std::size_t table = TableAt(v);
       // Table words are two bytes each, so this sets slot 6 to offset FFF0h, far behind the end
       // of the image.
       v[table + 2 * 6] = 0xF0;
       v[table + 2 * 6 + 1] = 0xFF;
     }},
    {"operation that is no routine",
     [](std::vector<uint8_t>& v) {
       const std::size_t table = TableAt(v);
       // Offset 4 lies inside the image, so a range check alone would let it pass; the bytes found
       // there have to be looked at too.
       v[table + 2 * 6] = 4;  // the signature's bytes
       v[table + 2 * 6 + 1] = 0;
     }},
    {"empty entry slot",
     [](std::vector<uint8_t>& v) {
       const std::size_t table = TableAt(v);
       // Slot 0 holds the offset of the driver's entry, from which `driverentry` is set when a
       // mode is selected, so it may not be empty.
       v[table] = 0;
       v[table + 1] = 0;
     }},
};

TEST_F(GraphicsTest, DamagedImagesAreRefusedAndRegisterNothing) {
  RunGfx([] {
    const std::vector<uint8_t> good = GRHERCBWImage();
    ASSERT_EQ(good.size() % 2, 0u);
    for (const Damage& d : kDamages) {
      SCOPED_TRACE(d.what);
      std::vector<uint8_t> bad = good;
      d.apply(bad);
      // Offset 0 tries the image where it lies, offset 5 tries one that would have to be moved
      // first; both must be refused.
      for (uint32_t misalign : {0u, 5u}) {
        EXPECT_EQ(RegisterPGIDriver(Place(bad, misalign), uint32_t(bad.size()) + 32),
                  grInvalidDriver);
      }
    }
    // Checked after all the damaged images, so a refusal that had already linked some of its
    // records would show here.
    EXPECT_EQ(CountModes(), 0);
    // The same bytes without damage register, which shows that the refusals came from the damage
    // and not from the way the image was placed or sized.
    EXPECT_EQ(RegisterPGIDriver(Place(good), uint32_t(good.size()) + 32), grOk);
    EXPECT_EQ(CountModes(), 2);
  });
}

TEST_F(GraphicsTest, AModeNameLongerThanItsFieldIsReadAsItsTwentyOneCharacters) {
  RunGfx([] {
    // The name has exactly 21 characters, the most the field can hold.
    const ModeSpec mode[] = {{"ABCDEFGHIJKLMNOPQRSTU", 0, 640, 200, 8, 8, 2, 1, 0xB800, 80, 4200}};
    std::vector<uint8_t> image = BuildDriverImage("LONGNAME test driver", "LONGNAME", kFamilyCga2,
                                                  mode, FilledSlots(GRCGABWFamily()));
    // From the text's 0 byte: 7 to the name's length byte, 1 for that byte, 8 for "LONGNAME" and 1
    // for its 0 byte. The first record begins there, with the length byte of its mode name.
    const std::size_t record = TextZero(image) + 7 + 1 + 8 + 1;
    ASSERT_EQ(image[record], 21);
    image[record] = 200;  // more than string[21] holds
    ASSERT_EQ(RegisterPGIDriver(Place(image), uint32_t(image.size()) + 32), grOk);
    // Found under the full 21 characters, so the length of 200 was cut to the field's size and no
    // bytes behind the field were taken into the name.
    EXPECT_EQ(SetGraphicMode("ABCDEFGHIJKLMNOPQRSTU", ""), grOk);
  });
}

TEST_F(GraphicsTest, AnImageOffABoundaryIsMovedUpToTheNextOne) {
  RunGfx([] {
    const std::vector<uint8_t> image = GRCGABWImage();
    // Seven bytes past a boundary, so the next one is 16 - 7 = 9 bytes further up, as checked
    // below.
    const FarPtr at = Place(image, 7);
    EXPECT_EQ(RegisterPGIDriver(at), grOk);
    const VideoInfoPtr m = Find("CGA640x200x2");
    ASSERT_TRUE(m);
    const uint32_t start = m.DriverAddr().Linear();
    EXPECT_EQ(start % 16, 0u);
    EXPECT_EQ(start, at.Linear() + 9);
    // The image lies intact at its new place (its first word now says "registered").
    std::vector<uint8_t> moved(image.size());
    // The old and new places overlap, since the move is shorter than the image, so this also
    // checks that the copy did not overwrite bytes it had yet to read.
    Mem().Read(start, moved.data(), moved.size());
    EXPECT_EQ(moved[0], 'T');
    EXPECT_TRUE(std::equal(image.begin() + 2, image.begin() + 60, moved.begin() + 2));
    EXPECT_EQ(SetGraphicMode("CGA640x200x2", ""), grOk);
  });
}

TEST_F(GraphicsTest, TheLaterOfTwoDriversSharingAModeNameIsFound) {
  RunGfx([] {
    RegisterCarriedDrivers();
    // The same mode name as one in GREVGA16, but under another driver name. Both registrations
    // succeed, and a search from the newest record meets this one first.
    const ModeSpec twin[] = {{"VGA640x480x16", 1, 640, 480, 8, 8, 16, 1, 0xA000, 80, 10000}};
    const std::vector<uint8_t> image = BuildDriverImage("TWIN test driver", "TWIN", kFamilyEgaVga16,
                                                        twin, FilledSlots(GREVGA16Family()));
    ASSERT_EQ(RegisterPGIDriver(Place(image)), grOk);
    ASSERT_EQ(SetGraphicMode("VGA640x480x16", ""), grOk);
    EXPECT_EQ(PStr(ActivePaneMode.DriverNamePtr()), "TWIN");
  });
}

TEST_F(GraphicsTest, SelectingAModeMakesItsRecordActive) {
  RunGfx([] {
    RegisterCarriedDrivers();
    // A recognisable pointer value; the test only checks that it arrives in the record.
    DefaultModeFont = FarPtr(0x1234, 0x0010);
    const uint32_t before = MemAvail();
    ASSERT_EQ(SetGraphicMode("EGA640x350x16", ""), grOk);
    const VideoInfoPtr m = Find("EGA640x350x16");
    EXPECT_EQ(ActivePaneMode, m);
    // The first word of the operation table is the entry's offset, counted from the start of the
    // driver.
    const uint32_t entry = m.DriverAddr().Linear() + Mem().ReadW(m.DriverJumpTable().Linear());
    EXPECT_EQ(driverentry.Linear(), entry);
    EXPECT_EQ(m.FontTable(), DefaultModeFont);
    EXPECT_EQ(GraphBufferSize, 8192);
    ASSERT_NE(GraphScanBuffer, nullptr);
    EXPECT_EQ(m.GraphBufferPtr(), FarOf(GraphScanBuffer));
    EXPECT_EQ(m.GraphBufferSize(), 8192);
    // The free memory drops by exactly the buffer's size, so selecting a registered mode takes
    // nothing else from the heap.
    EXPECT_EQ(before - MemAvail(), 8192u);
    // A second selection keeps the buffer.
    ASSERT_EQ(SetGraphicMode("VGA640x480x16", ""), grOk);
    EXPECT_EQ(before - MemAvail(), 8192u);
    EXPECT_EQ(ActivePaneMode.GraphBufferPtr(), FarOf(GraphScanBuffer));
    // A new scratch buffer gives the old one back.
    AllocateScanBuffer(1000);
    // The figure is 1000 and not 9192, so the 8192 bytes went back to the heap. The active record
    // must follow to the new buffer and size too, or it would point at freed memory.
    EXPECT_EQ(before - MemAvail(), 1000u);
    EXPECT_EQ(ActivePaneMode.GraphBufferSize(), 1000);
    EXPECT_EQ(GraphBufferSize, 1000);
  });
}

// A call goes through the driver as its bytes stand at the call: a table word, a routine's
// trap, the entry's trap or the record's table pointer changed in place between two calls
// of the same slot changes what the second call runs.
TEST_F(GraphicsTest, DriverCallsFollowTheDriversBytesAsTheyStandAtEachCall) {
  RunGfx([] {
    RegisterCarriedDrivers();
    ASSERT_EQ(SetGraphicMode("VGA640x480x16", ""), grOk);
    const VideoInfoPtr m = ActivePaneMode;
    // An 8x1 image: 6 header bytes and one byte a plane, four planes here and one in CGA.
    auto size = [] { return BigImageSize(0, 0, 7, 0); };
    // Columns 0 to 7 in one row make one byte a plane, so 6 + 4 = 10.
    ASSERT_EQ(size(), 10);
    const FarPtr table = m.DriverJumpTable();
    const uint32_t word = table.Linear() + 2u * drvslot::kBigImageSize;
    // Kept so that the slot can be put back. After each change the size is checked to be 10 again,
    // so the next change starts from a working driver.
    const uint16_t ofs = Mem().ReadW(word);
    Mem().WriteW(word, 0);
    EXPECT_EQ(size(), 0) << "emptied slot";
    Mem().WriteW(word, ofs);
    EXPECT_EQ(size(), 10);
    // Table words are offsets from the driver's start. At the routine lies its trap, with the
    // opcode in byte 0 and the family in byte 2.
    const uint32_t trap = m.DriverAddr().Linear() + ofs;
    // The slot stays the same and only the family changes, so the call gives the one-plane size, 6
    // + 1 = 7.
    Mem().WriteB(trap + 2, kFamilyCga2);
    EXPECT_EQ(size(), 7) << "trap naming the two-colour family's routine";
    // 90h is the processor's NOP. Without the trap opcode nothing is run and the call gives 0.
    Mem().WriteB(trap, 0x90);
    EXPECT_EQ(size(), 0) << "no trap";
    Mem().WriteB(trap, kTrapOpcode);
    Mem().WriteB(trap + 2, kFamilyEgaVga16);
    EXPECT_EQ(size(), 10);
    const uint32_t entry = driverentry.Linear();
    Mem().WriteB(entry + 1, 'Q');
    EXPECT_EQ(size(), 0) << "damaged entry";
    Mem().WriteB(entry + 1, kTrapMark);
    EXPECT_EQ(size(), 10);
    // The record pointed at a copy of its table with the slot empty, then back.
    auto* copy = static_cast<uint8_t*>(GetMem(2 * drvslot::kCount));
    Mem().Read(table.Linear(), copy, 2 * drvslot::kCount);
    // Only the copy's slot is emptied, both bytes of its word. The original table stays whole, so
    // a result of 0 proves that the record's pointer is read at the call.
    copy[2 * drvslot::kBigImageSize] = copy[2 * drvslot::kBigImageSize + 1] = 0;
    m.SetDriverJumpTable(FarOf(copy));
    EXPECT_EQ(size(), 0) << "table moved";
    // The record must point back at the driver's own table before the copy is freed, or later
    // calls would read released memory.
    m.SetDriverJumpTable(table);
    EXPECT_EQ(size(), 10);
    FreeMem(copy, 2 * drvslot::kCount);
  });
}

TEST_F(GraphicsTest, AnUnknownModeWithoutDriverFileIsNotFound) {
  RunGfx([] {
    RegisterCarriedDrivers();
    EXPECT_EQ(SetGraphicMode("GenericVideoMode", ""), grFileNotFound);
    EXPECT_EQ(SetGraphicMode("", ""), grFileNotFound);
    EXPECT_EQ(SetGraphicMode("vga640x480x16", ""), grFileNotFound);  // names are case-sensitive
    EXPECT_FALSE(ActivePaneMode);
    EXPECT_EQ(GraphErrorMsg(grFileNotFound).str(), "Device driver file not found (-3)");
  });
}

TEST_F(GraphicsTest, TheDriverFileTableKeepsOneEntryPerMode) {
  RunGfx([] {
    RegisterDriverFileNames();
    int n = 0;
    for (DriverFilePtr e = DrvFileTable; e; e = e->NextDrvFile) ++n;
    // Entries are keyed by mode name: neither the repeated pair nor the new file for a known mode
    // below changes this count.
    EXPECT_EQ(n, 13);
    EXPECT_EQ(DrvFileTable->ModeName.str(), "HERC720x348x2S");
    EXPECT_EQ(DrvFileTable->FileName.str(), "GRHERCBW.PGI");
    AddDriverFileName("GRHERCBW.PGI", "HERC720x348x2S");
    AddDriverFileName("OTHER.PGI", "CGA640x200x2");  // a new file for a known mode
    n = 0;
    for (DriverFilePtr e = DrvFileTable; e; e = e->NextDrvFile) {
      ++n;
      if (e->ModeName == std::string_view("CGA640x200x2")) {
        EXPECT_EQ(e->FileName.str(), "OTHER.PGI");
      }
    }
    EXPECT_EQ(n, 13);
    AddDriverFileName("C:\\A\\VERY\\LONG\\PATH\\NAME.PGI", "A-MODE-NAME-LONGER-THAN-TWENTY");
    // The name is cut to 20 characters, and the new entry stands at the head of the table.
    EXPECT_EQ(DrvFileTable->ModeName.str(), "A-MODE-NAME-LONGER-T");
  });
}

// A drive C: on a fresh host directory with a DRIVERS directory on "PATH".
class DriverFileTest : public GraphicsTest {
 protected:
  DriverFileTest() {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/pane-gfx-XXXXXX";
    dir_ = mkdtemp(tmpl);
    std::filesystem::create_directory(dir_ + "/DRIVERS");
    std::filesystem::create_directory(dir_ + "/OTHER");
    config.drives = {{'C', dir_}};
    // The first directory does not exist, so a search that gave up there would never reach
    // DRIVERS.
    config.env = {{"PATH", "C:\\NOWHERE;C:\\DRIVERS"}};
  }
  ~DriverFileTest() override { std::filesystem::remove_all(dir_); }
  // `rel` is a host path with '/' below the C: directory, and its directory must exist already,
  // because ofstream creates none. Binary mode keeps the image's bytes unchanged.
  void WriteFile(const std::string& rel, const std::vector<uint8_t>& bytes) {
    std::ofstream f(dir_ + "/" + rel, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  std::string dir_;
};

TEST_F(DriverFileTest, AModeTheFoundFileLacksIsAnInvalidMode) {
  WriteFile("DRIVERS/GRHERCBW.PGI", GRHERCBWImage());
  RunGfx([] {
    RegisterDriverFileNames();
    // The file table sends this name to GRHERCBW.PGI, which holds only HERC720x348x2 and
    // HGC1720x348x2. The file is found and loaded, and then the mode is missing from it.
    EXPECT_EQ(SetGraphicMode("HERC720x348x2S", ""), grInvalidMode);
    EXPECT_FALSE(ActivePaneMode);
    // The file's driver stays registered, in the heap, and serves its own modes.
    const VideoInfoPtr herc = Find("HERC720x348x2");
    ASSERT_TRUE(herc);
    // An address at or above the heap's start shows that the driver came from the file and not
    // from a carried image.
    EXPECT_GE(herc.DriverAddr().Linear(), HeapOrg.Linear());
    EXPECT_EQ(herc.DriverAddr().Linear() % 16, 0u);
    EXPECT_EQ(SetGraphicMode("HERC720x348x2", ""), grOk);
  });
}

TEST_F(DriverFileTest, DriverFilesAreSearchedInThePathThenAlongPATH) {
  WriteFile("OTHER/GRCGABW.PGI", GRCGABWImage());
  WriteFile("DRIVERS/GREVGA16.PGI", GREVGA16Image());
  RunGfx([] {
    RegisterDriverFileNames();
    EXPECT_EQ(SetGraphicMode("CGA640x200x2", ""), grFileNotFound);  // not on PATH
    EXPECT_EQ(SetGraphicMode("CGA640x200x2", "C:\\OTHER"), grOk);
    // OTHER has no GREVGA16.PGI, so the search goes on from the given path to DRIVERS.
    EXPECT_EQ(SetGraphicMode("VGA640x480x16", "C:\\OTHER"), grOk);  // then PATH
    EXPECT_EQ(PStr(ActivePaneMode.DriverNamePtr()), "GREVGA16");
  });
}

TEST_F(DriverFileTest, TheCurrentDirectoryComesFirstAndADriveAloneMeansItsCurrentDirectory) {
  // A decoy for the directories that must not be used: picking it up would give grInvalidDriver
  // instead of grOk.
  const std::vector<uint8_t> damaged = {'R', 'T', 8, 8, 'n', 'o', 'n', 'e'};
  std::filesystem::create_directories(dir_ + "/D/SUB");
  config.drives = {{'C', dir_}, {'D', dir_ + "/D"}};
  // The constructor set a single drive; with D: added to the configuration, the machine is made
  // again before the program runs.
  Remake();
  WriteFile("GRCGABW.PGI", GRCGABWImage());  // C:\, the current directory
  WriteFile("OTHER/GRCGABW.PGI", damaged);
  WriteFile("D/SUB/GREVGA16.PGI", GREVGA16Image());
  WriteFile("D/GREVGA16.PGI", damaged);
  RunGfx([&] {
    RegisterDriverFileNames();
    EXPECT_EQ(SetGraphicMode("CGA640x200x2", "C:\\OTHER"), grOk);
    ChDir("D:\\SUB");  // D:'s own current directory; then back to C:
    ChDir("C:\\");
    ASSERT_EQ(IOResult(), 0);
    EXPECT_EQ(SetGraphicMode("VGA640x480x16", "D:"), grOk);  // D:GREVGA16.PGI, not D:\GREVGA16.PGI
  });
}

TEST_F(DriverFileTest, ADamagedFileIsAnInvalidDriverAndLeavesTheModeAlone) {
  std::vector<uint8_t> image = GRCGABWImage();
  image.resize(image.size() / 2);  // cut short: its size word says more
  WriteFile("DRIVERS/GRCGABW.PGI", image);
  WriteFile("DRIVERS/GREVGA16.PGI", {'R', 'T', 8, 8, 'n', 'o', 'n', 'e'});
  RunGfx([] {
    // A working mode is selected first, so that the two failures below have something they could
    // wrongly change.
    RegisterPGIDriver(GRHERCBWDriver());
    ASSERT_EQ(SetGraphicMode("HERC720x348x2", ""), grOk);
    const VideoInfoPtr before = ActivePaneMode;
    RegisterDriverFileNames();
    EXPECT_EQ(SetGraphicMode("CGA640x200x2", ""), grInvalidDriver);
    EXPECT_EQ(SetGraphicMode("EGA640x350x16", ""), grInvalidDriver);
    EXPECT_EQ(ActivePaneMode, before);
    EXPECT_EQ(GraphErrorMsg(grInvalidDriver).str(), "Invalid device driver file (-4)");
  });
}

TEST_F(DriverFileTest, AFileTooLargeForOneBlockOrForTheHeapIsNotLoaded) {
  std::vector<uint8_t> image = GRCGABWImage();
  // 65503 bytes of file and 32 spare make 65535, the largest 16-bit size. The zeros behind the
  // real image do no harm: the file still registers below.
  image.resize(65535 - 32, 0);  // the largest file a block of size + 32 bytes can take
  WriteFile("DRIVERS/GRCGABW.PGI", image);
  // One byte more makes 65504 + 32 = 65536, which no longer fits in 16 bits.
  image.push_back(0);
  WriteFile("DRIVERS/GREVGA16.PGI", image);
  WriteFile("DRIVERS/GRHERCBW.PGI", GRHERCBWImage());
  RunGfx([] {
    RegisterDriverFileNames();
    EXPECT_EQ(SetGraphicMode("CGA640x200x2", ""), grOk);
    EXPECT_EQ(SetGraphicMode("EGA640x350x16", ""), grInvalidDriver);
    const uint32_t size = uint32_t(GRHERCBWImage().size());
    // Takes all but size + 16 bytes of the largest free block. The two assertions confirm that
    // what is left lies between the file's size and the size + 32 that loading needs.
    GetMem(MaxAvail() - (size + 16));  // room for the file, not for size + 32
    ASSERT_GE(MaxAvail(), size);
    ASSERT_LT(MaxAvail(), size + 32);
    EXPECT_EQ(SetGraphicMode("HERC720x348x2", ""), grNoLoadMem);
    EXPECT_EQ(GraphErrorMsg(grNoLoadMem).str(), "Not enough memory to load driver");
  });
}

// Loading a driver file gives its DOS handle back on every path: the next open gets the handle
// it got before, and mode changes that load files again and again never fill the table.
TEST_F(DriverFileTest, LoadingADriverFileGivesItsHandleBack) {
  WriteFile("DRIVERS/GRCGABW.PGI", GRCGABWImage());
  WriteFile("DRIVERS/GREVGA16.PGI", {'R', 'T', 8, 8, 'n', 'o', 'n', 'e'});  // damaged
  std::vector<uint8_t> large = GRHERCBWImage();
  large.resize(65535 - 31, 0);  // one byte too many for a block
  WriteFile("DRIVERS/GRHERCBW.PGI", large);
  RunGfx([] {
    // Opens and closes a file to learn which handle comes next. DOS gives out the lowest free one,
    // so a handle left open by a load would make this number rise.
    auto nextHandle = [] {
      FileRec f;
      Assign(f, "C:\\DRIVERS\\GRCGABW.PGI");
      Reset(f, 1);
      EXPECT_EQ(IOResult(), 0);
      const uint16_t h = f.Handle;
      Close(f);
      return h;
    };
    RegisterDriverFileNames();
    const uint16_t first = nextHandle();
    for (int i = 0; i < 25; ++i) {  // more loads than the table has handles
      // Two different failures: this file is read and found damaged, while the Hercules one is too
      // large for a block. Each has to close its file.
      EXPECT_EQ(SetGraphicMode("EGA640x350x16", ""), grInvalidDriver) << i;
      EXPECT_EQ(SetGraphicMode("HERC720x348x2", ""), grInvalidDriver) << i;
      EXPECT_EQ(nextHandle(), first) << i;
    }
    EXPECT_EQ(SetGraphicMode("CGA640x200x2", ""), grOk);  // read and registered
    EXPECT_EQ(nextHandle(), first);
    // The mode is registered by now; choosing it again must leave the handles as they were too.
    EXPECT_EQ(SetGraphicMode("CGA640x200x2", ""), grOk);
    EXPECT_EQ(nextHandle(), first);
  });
}

TEST_F(DriverFileTest, ADirectoryOfTheDriverFilesNameIsNoDriverFile) {
  std::filesystem::create_directory(dir_ + "/DRIVERS/GRCGABW.PGI");
  RunGfx([] {
    RegisterDriverFileNames();
    // The directory is passed over as if nothing were there, so the result is "not found" and not
    // an invalid driver.
    EXPECT_EQ(SetGraphicMode("CGA640x200x2", ""), grFileNotFound);
  });
}

TEST_F(GraphicsTest, TheStartUpModeIsSavedOnceAndBroughtBack) {
  RunGfx([] {
    Registers r;
    // Sets text mode 3 before any driver is registered, because the first registration is what
    // saves the mode.
    r.ax = 0x0003;
    Intr(0x10, r);
    RegisterPGIDriver(GREVGA16Driver());
    EXPECT_EQ(lastmode__, 3);
    EXPECT_EQ(lastpage__, 0);
    ASSERT_EQ(SetGraphicMode("VGA640x480x16", ""), grOk);
    // SetGraphicMode() only chose the record; the adapter switches here, to BIOS mode 12h, which
    // is 640x480 in 16 colours.
    ASSERT_EQ(InitVideoMode(), grOk);
    EXPECT_EQ(BiosMode(), 0x12);
    // The machine is in mode 12h now, so saving again would replace the 3 with 12h and the text
    // screen could not be brought back.
    RegisterPGIDriver(GRCGABWDriver());  // a later registration keeps the first mode
    EXPECT_EQ(lastmode__, 3);
    ResetLastVideoMode(lastmode__, lastpage__);
    EXPECT_EQ(BiosMode(), 3);
    EXPECT_EQ(CurrentVideoMode().layout, VideoLayout::Text);
  });
}

struct ModeCase {
  const char* name;
  AdapterKind adapter;
  bool extended;
  // The expected result of InitVideoMode(). The size and layout fields after it are compared only
  // when this is grOk.
  int16_t result;
  uint16_t width, height;
  VideoLayout layout;
};

// googletest finds this by argument type and prints the mode's name for a failing case; otherwise
// it would dump the struct's raw bytes.
void PrintTo(const ModeCase& c, std::ostream* os) {
  *os << c.name;
}

class InitModeTest : public GraphicsTest, public ::testing::WithParamInterface<ModeCase> {
 protected:
  // The parameter is already available in the constructor, so the adapter is in the configuration
  // before the test body runs.
  InitModeTest() {
    config.adapter = GetParam().adapter;
    config.extendedVga = GetParam().extended;
  }
};

TEST_P(InitModeTest, SwitchesTheAdapterOrSaysItIsNotThere) {
  const ModeCase& c = GetParam();
  RunGfx([&] {
    RegisterCarriedDrivers();
    // Choosing a mode succeeds even where the adapter cannot show it; whether the hardware is
    // there is found out only by InitVideoMode().
    ASSERT_EQ(SetGraphicMode(c.name, ""), grOk);
    EXPECT_EQ(InitVideoMode(), c.result);
    if (c.result == grOk) {
      EXPECT_EQ(CurrentVideoMode().layout, c.layout);
      EXPECT_EQ(CurrentVideoMode().width, c.width);
      EXPECT_EQ(CurrentVideoMode().height, c.height);
    }
  });
}

// The VGA also takes the EGA and CGA modes, while the EGA refuses 640x480, the 800x600 family
// needs the extended flag and the Hercules mode is refused on a VGA.
INSTANTIATE_TEST_SUITE_P(
    Modes, InitModeTest,
    ::testing::Values(
        ModeCase{"EGA640x350x16", AdapterKind::EGA, false, grOk, 640, 350, VideoLayout::Planar},
        ModeCase{"EGA640x350x16", AdapterKind::VGA, false, grOk, 640, 350, VideoLayout::Planar},
        ModeCase{"VGA640x480x16", AdapterKind::VGA, false, grOk, 640, 480, VideoLayout::Planar},
        ModeCase{"VGA640x480x16", AdapterKind::EGA, false, grNotDetected, 0, 0, VideoLayout::Text},
        ModeCase{"SVGA800x600x16", AdapterKind::VGA, true, grOk, 800, 600, VideoLayout::Planar},
        ModeCase{"TWVGA800x600x16", AdapterKind::VGA, true, grOk, 800, 600, VideoLayout::Planar},
        ModeCase{"TWVGA800x564x16", AdapterKind::VGA, true, grOk, 800, 564, VideoLayout::Planar},
        ModeCase{"TWVGA752x564x16", AdapterKind::VGA, true, grOk, 752, 564, VideoLayout::Planar},
        ModeCase{"SVGA800x600x16", AdapterKind::VGA, false, grNotDetected, 0, 0, VideoLayout::Text},
        ModeCase{"CGA640x200x2", AdapterKind::CGA, false, grOk, 640, 200, VideoLayout::Cga2},
        ModeCase{"CGA640x200x2", AdapterKind::VGA, false, grOk, 640, 200, VideoLayout::Cga2},
        ModeCase{"HERC720x348x2", AdapterKind::Hercules, false, grOk, 720, 348, VideoLayout::Herc2},
        ModeCase{"HGC1720x348x2", AdapterKind::HerculesPlus, false, grOk, 720, 348,
                 VideoLayout::Herc2},
        ModeCase{"HERC720x348x2", AdapterKind::VGA, false, grNotDetected, 0, 0, VideoLayout::Text},
        ModeCase{"CGA640x200x2", AdapterKind::Hercules, false, grNotDetected, 0, 0,
                 VideoLayout::Text}),
    [](const auto& info) {
      // Test names must be unique, and a mode name alone is not: SVGA800x600x16 appears twice on
      // the VGA and differs only in "_ext". Letters, digits and underscores are the characters
      // allowed.
      return std::string(info.param.name) + "_" + std::to_string(int(info.param.adapter)) +
             (info.param.extended ? "_ext" : "");
    });

TEST_F(GraphicsTest, InitVideoModeWithoutAModeIsAnInvalidMode) {
  // No mode has been selected, so there is no active record to switch to, and the call reports
  // that instead of reading through a nil pointer.
  RunGfx([] { EXPECT_EQ(InitVideoMode(), grInvalidMode); });
}

}  // namespace
}  // namespace pane
