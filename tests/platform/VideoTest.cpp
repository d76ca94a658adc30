// The display adapters: what each configured card answers to the detection calls and ports,
// the video BIOS mode, page and palette services, the bounded memory accessors, and the
// rendering of each mode's memory layout into RGB pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Cpu.h"
#include "platform/core/Machine.h"
#include "platform/core/Memory.h"
#include "platform/devices/video/Video.h"
#include "support/MachineFixture.h"

namespace pane {
namespace {

using testing::MachineTest;

Registers Int10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Registers r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  Intr(0x10, r);
  return r;
}

// The display controller test detection uses: index 0Fh, write 66h, read it back.
bool CrtcAnswers(uint16_t port) {
  OutPort(port, 0x0F);
  const uint8_t old = InPort(uint16_t(port + 1));
  OutPort(uint16_t(port + 1), 0x66);
  const bool there = InPort(uint16_t(port + 1)) == 0x66;
  OutPort(uint16_t(port + 1), old);
  return there;
}

bool StatusBit7Changes() {
  const uint8_t first = InPort(0x3BA) & 0x80;
  for (int i = 0; i < 32768; ++i)
    if ((InPort(0x3BA) & 0x80) != first) return true;
  return false;
}

struct DetectCase {
  const char* name;
  AdapterKind first, second;
  bool knowsDcc;       // 1Ah answers AL = 1Ah
  uint8_t dccActive, dccOther;
  bool knowsEgaInfo;   // 12h BL=10h changes BL
  bool crtcColour, crtcMono;
  bool retraceToggles;  // 3BAh bit 7
  uint8_t id;           // 3BAh bits 4-6 (Hercules family)
};

class VideoDetectTest : public MachineTest, public ::testing::WithParamInterface<DetectCase> {
 protected:
  VideoDetectTest() {
    config.adapter = GetParam().first;
    config.secondAdapter = GetParam().second;
  }
};

TEST_P(VideoDetectTest, AnswersAsTheConfiguredCards) {
  const DetectCase& c = GetParam();
  Registers r = Int10(0x1A00, 0x1234);
  EXPECT_EQ(r.al() == 0x1A, c.knowsDcc);
  if (c.knowsDcc) {
    EXPECT_EQ(r.bl(), c.dccActive);
    EXPECT_EQ(r.bh(), c.dccOther);
  } else {
    EXPECT_EQ(r.bx, 0x1234);  // registers unchanged: the BIOS does not know the call
  }
  r = Int10(0x1200, 0x0010, 0xFFFF);
  EXPECT_EQ(r.bl() != 0x10, c.knowsEgaInfo);
  if (c.knowsEgaInfo) {
    EXPECT_EQ(r.bh(), 0);       // colour
    EXPECT_EQ(r.bl(), 3);       // 256 KB
    EXPECT_EQ(r.cl() >> 1, 4);  // enhanced colour display switches
  }
  EXPECT_EQ(CrtcAnswers(0x3D4), c.crtcColour);
  EXPECT_EQ(CrtcAnswers(0x3B4), c.crtcMono);
  if (c.crtcMono) {
    EXPECT_EQ(StatusBit7Changes(), c.retraceToggles);
    if (c.retraceToggles) {
      EXPECT_EQ((InPort(0x3BA) >> 4) & 7, c.id);
    }
  } else {
    EXPECT_EQ(InPort(0x3BA), 0xFF);  // nobody answers
  }
}

using AK = AdapterKind;
INSTANTIATE_TEST_SUITE_P(
    Cards, VideoDetectTest,
    ::testing::Values(
        DetectCase{"vga", AK::VGA, AK::None, true, 0x08, 0x00, true, true, false, false, 0},
        DetectCase{"ega", AK::EGA, AK::None, false, 0, 0, true, true, false, false, 0},
        DetectCase{"cga", AK::CGA, AK::None, false, 0, 0, false, true, false, false, 0},
        DetectCase{"mcga", AK::MCGA, AK::None, true, 0x0C, 0x00, false, true, false, false, 0},
        DetectCase{"herc", AK::Hercules, AK::None, false, 0, 0, false, false, true, true, 0},
        DetectCase{"hercplus", AK::HerculesPlus, AK::None, false, 0, 0, false, false, true, true, 1},
        DetectCase{"incolor", AK::InColor, AK::None, false, 0, 0, false, false, true, true, 5},
        DetectCase{"mda", AK::MDA, AK::None, false, 0, 0, false, false, true, false, 0},
        DetectCase{"vga_herc", AK::VGA, AK::Hercules, true, 0x08, 0x01, true, true, true, true, 0},
        DetectCase{"herc_vga", AK::Hercules, AK::VGA, true, 0x01, 0x08, true, true, true, true, 0},
        DetectCase{"vga_mda", AK::VGA, AK::MDA, true, 0x08, 0x01, true, true, true, false, 0}),
    [](const ::testing::TestParamInfo<DetectCase>& i) { return std::string(i.param.name); });

TEST_F(MachineTest, StartsInColourTextModeWithTheBiosDataArea) {
  const Registers r = Int10(0x0F00);
  EXPECT_EQ(r.al(), 0x03);
  EXPECT_EQ(r.ah(), 80);
  EXPECT_EQ(r.bh(), 0);
  EXPECT_EQ(PeekB(0x40, 0x49), 0x03);
  EXPECT_EQ(PeekW(0x40, 0x10) & 0x30, 0x20);
  EXPECT_EQ(PeekW(0xB800, 0), 0x0720);
  EXPECT_EQ(CurrentVideoMode().layout, VideoLayout::Text);
  EXPECT_EQ(CurrentScreenFrame().width, 640);
  EXPECT_EQ(CurrentScreenFrame().height, 400);
}

TEST_F(MachineTest, SetModeClearsUnlessBit7AndReadsBack) {
  Int10(0x0012);
  ASSERT_EQ(CurrentVideoMode().mode, kModeVga640x480);
  EXPECT_EQ(CurrentVideoMode().width, 640);
  EXPECT_EQ(CurrentVideoMode().height, 480);
  Registers r = Int10(0x0F00);
  EXPECT_EQ(r.al(), 0x12);
  EXPECT_EQ(r.ah(), 80);
  VgaPlane(2)[100] = 0x5A;
  Int10(0x0092);  // bit 7: keep memory
  EXPECT_EQ(VgaPlane(2)[100], 0x5A);
  EXPECT_EQ(PeekB(0x40, 0x49), 0x12);
  EXPECT_EQ(Int10(0x0F00).al(), 0x92);  // the EGA/VGA BIOS reports the keep bit
  Int10(0x0010);
  EXPECT_EQ(VgaPlane(2)[100], 0);
  EXPECT_EQ(Int10(0x0F00).al(), 0x10);
  EXPECT_EQ(CurrentVideoMode().height, 350);
  EXPECT_EQ(CurrentScreenFrame().displayHeight, 480);
  // Back to text: the buffer is blank again.
  PokeW(0xB800, 0, 0x1F41);
  Int10(0x0003);
  EXPECT_EQ(PeekW(0xB800, 0), 0x0720);
}

TEST_F(MachineTest, ReadModeReportsTheDataAreaByte) {
  // The mode byte a program writes into the data area is what function 0Fh reports.
  Int10(0x0012);
  PokeB(0x40, 0x49, 0x10);
  EXPECT_EQ(Int10(0x0F00).al(), 0x10);
}

TEST_F(MachineTest, UnknownModesLeaveTheScreenAlone) {
  Int10(0x0012);
  Int10(0x006A);  // extended mode on a plain VGA: not there
  EXPECT_EQ(CurrentVideoMode().mode, kModeVga640x480);
  Registers r = Int10(0x4F00);
  EXPECT_EQ(r.ax, 0x4F00);  // no VESA BIOS
  Int10(0x0055);
  EXPECT_EQ(PeekB(0x40, 0x49), 0x12);
}

class ExtendedVgaTest : public MachineTest {
 protected:
  ExtendedVgaTest() { config.extendedVga = true; }
};

TEST_F(ExtendedVgaTest, VesaInformationAndTheExtendedModes) {
  Registers r;
  r.ax = 0x4F00;
  r.es = 0x2000;
  r.di = 0;
  Intr(0x10, r);
  EXPECT_EQ(r.ax, 0x004F);
  EXPECT_EQ(PeekB(0x2000, 0), 'V');
  EXPECT_EQ(PeekB(0x2000, 3), 'A');
  const FarPtr modes = FarPtr::Unpack(PeekD(0x2000, 14));
  EXPECT_EQ(PeekW(modes.seg, modes.ofs), 0x102);
  EXPECT_EQ(PeekW(modes.seg, uint16_t(modes.ofs + 2)), 0xFFFF);

  struct {
    uint8_t mode;
    uint16_t w, h, bpr;
  } const modesTable[] = {{kModeExt800x600, 800, 600, 100},
                          {kModeExt800x564, 800, 564, 100},
                          {kModeExt752x564, 752, 564, 94}};
  for (const auto& m : modesTable) {
    Int10(m.mode);
    EXPECT_EQ(CurrentVideoMode().mode, m.mode);
    EXPECT_EQ(CurrentVideoMode().width, m.w);
    EXPECT_EQ(CurrentVideoMode().height, m.h);
    EXPECT_EQ(CurrentVideoMode().bytesPerRow, m.bpr);
    EXPECT_EQ(CurrentScreenFrame().displayHeight, m.h);  // square pixels
    EXPECT_EQ(PeekB(0x40, 0x49), m.mode);
  }
  // The last pixel of the 752-pixel rows (94 bytes a row) is drawn where it belongs.
  VgaPlane(0)[563 * 94 + 93] = 0x01;
  std::vector<uint32_t> px;
  const ScreenFrame f = RenderScreen(px);
  ASSERT_EQ(f.width, 752);
  EXPECT_EQ(px[563 * 752 + 751], 0x0000AAu);
  EXPECT_EQ(px[563 * 752 + 750], 0u);
  r = Int10(0x4F02, 0x0102);
  EXPECT_EQ(r.ax, 0x004F);
  EXPECT_EQ(CurrentVideoMode().mode, kModeExt800x600);
  EXPECT_EQ(Int10(0x4F03).bx, 0x102);
}

TEST_F(MachineTest, PagesOfMode10hAndText) {
  Int10(0x0010);
  Int10(0x0501);
  EXPECT_EQ(ActiveVideoPage(), 1);
  EXPECT_EQ(DisplayStart(), 0x8000u);
  EXPECT_EQ(PeekB(0x40, 0x62), 1);
  EXPECT_EQ(Int10(0x0F00).bh(), 1);
  Int10(0x0502);  // mode 10h has two pages
  EXPECT_EQ(ActiveVideoPage(), 1);
  Int10(0x0012);
  Int10(0x0501);  // mode 12h has one
  EXPECT_EQ(ActiveVideoPage(), 0);
  Int10(0x0003);
  Int10(0x0503);
  EXPECT_EQ(DisplayStart(), 3 * 4096u);
  EXPECT_EQ(PeekW(0x40, 0x4E), 3 * 4096);
}

TEST_F(MachineTest, PaletteAndDacServices) {
  Int10(0x0012);
  Int10(0x1000, 0x2A05);  // register 5 := 2Ah
  EXPECT_EQ(PaletteRegister(5), 0x2A);
  EXPECT_EQ(Int10(0x1007, 0x0005).bh(), 0x2A);
  // All sixteen and the overscan from a table.
  for (int i = 0; i < 17; ++i) PokeB(0x3000, uint16_t(i), uint8_t(i == 16 ? 9 : 15 - i));
  Registers r;
  r.ax = 0x1002;
  r.es = 0x3000;
  r.dx = 0;
  Intr(0x10, r);
  EXPECT_EQ(PaletteRegister(0), 15);
  EXPECT_EQ(PaletteRegister(15), 0);
  EXPECT_EQ(OverscanRegister(), 9);
  r.ax = 0x1009;
  r.es = 0x3100;
  Intr(0x10, r);
  EXPECT_EQ(PeekB(0x3100, 1), 14);
  EXPECT_EQ(PeekB(0x3100, 16), 9);

  Int10(0x1010, 7, uint16_t((20 << 8) | 30), uint16_t(10 << 8));  // DAC 7 := (10, 20, 30)
  EXPECT_EQ(DacRegister(7), (DacColor{10, 20, 30}));
  r = Int10(0x1015, 7);
  EXPECT_EQ(r.dh(), 10);
  EXPECT_EQ(r.ch(), 20);
  EXPECT_EQ(r.cl(), 30);
  // A block that runs past register 255 stops there; components keep 6 bits.
  for (int i = 0; i < 60; ++i) PokeB(0x3200, uint16_t(i), uint8_t(0xC0 | i));
  r.ax = 0x1012;
  r.bx = 250;
  r.cx = 20;
  r.es = 0x3200;
  r.dx = 0;
  Intr(0x10, r);
  EXPECT_EQ(DacRegister(250), (DacColor{0, 1, 2}));
  EXPECT_EQ(DacRegister(255), (DacColor{15, 16, 17}));
  EXPECT_EQ(DacRegister(0), (DacColor{0, 0, 0}));  // nothing wrapped round
  r.ax = 0x1017;
  r.bx = 254;
  r.cx = 10;
  r.es = 0x3300;
  Intr(0x10, r);
  EXPECT_EQ(PeekB(0x3300, 5), 17);
  EXPECT_EQ(PeekB(0x3300, 6), 0);  // not written beyond register 255

  // A mode set loads the default palette and DAC again.
  Int10(0x0012);
  EXPECT_EQ(PaletteRegister(6), 0x14);
  EXPECT_EQ(DacRegister(7), (DacColor{42, 42, 42}));
}

TEST_F(MachineTest, DacAndAttributePorts) {
  Int10(0x0012);
  OutPort(0x3C8, 3);
  OutPort(0x3C9, 1);
  OutPort(0x3C9, 2);
  OutPort(0x3C9, 0xFF);
  OutPort(0x3C9, 4);  // autoincrement: register 4's red
  EXPECT_EQ(DacRegister(3), (DacColor{1, 2, 63}));
  EXPECT_EQ(DacRegister(4).r, 4);
  OutPort(0x3C7, 3);
  EXPECT_EQ(InPort(0x3C9), 1);
  EXPECT_EQ(InPort(0x3C9), 2);
  EXPECT_EQ(InPort(0x3C9), 63);
  InPort(0x3DA);  // reset the flip-flop
  OutPort(0x3C0, 0x02);
  OutPort(0x3C0, 0x3C);
  OutPort(0x3C0, 0x20);
  EXPECT_EQ(PaletteRegister(2), 0x3C);
}

class EgaTest : public MachineTest {
 protected:
  EgaTest() { config.adapter = AdapterKind::EGA; }
};

TEST_F(EgaTest, KnowsOnlyTheEgaPaletteServicesAndMode10h) {
  Int10(0x0012);
  EXPECT_EQ(CurrentVideoMode().mode, kModeText80);  // no mode 12h on an EGA
  EXPECT_EQ(CurrentVideoMode().cellHeight, 14);
  Int10(0x0010);
  ASSERT_EQ(CurrentVideoMode().mode, kModeEga640x350);
  Int10(0x1010, 1, 0x3F3F, 0x3F00);
  EXPECT_EQ(DacRegister(1), (DacColor{0, 0, 42}));  // untouched
  EXPECT_EQ(Int10(0x1007, 1).bh(), 0);              // VGA-only read: BH unchanged
  Int10(0x1000, 0x3F01);
  // The EGA shows a palette register's rgbRGB colour directly.
  VgaPlane(0)[0] = 0x80;
  std::vector<uint32_t> px;
  RenderScreen(px);
  EXPECT_EQ(px[0], 0xFFFFFFu);
  EXPECT_EQ(px[1], 0x000000u);
}

class CgaTest : public MachineTest {
 protected:
  CgaTest() { config.adapter = AdapterKind::CGA; }
};

TEST_F(CgaTest, InterleavedRowsAndTheForegroundColour) {
  Int10(0x0006);
  ASSERT_EQ(CurrentVideoMode().layout, VideoLayout::Cga2);
  EXPECT_EQ(VgaPlanes(), nullptr);
  EXPECT_EQ(MonoRowOffset(0), 0);
  EXPECT_EQ(MonoRowOffset(1), 0x2000);
  EXPECT_EQ(MonoRowOffset(2), 80);
  EXPECT_EQ(MonoRowOffset(199), 0x2000 + 99 * 80);
  EXPECT_EQ(MonoRowOffset(200), -1);
  EXPECT_EQ(MonoRowOffset(0, 1), -1);  // one page
  MonoWriteByte(0x2000 + 80, 0x81);    // row 3: first and eighth pixels
  MonoWriteByte(0x4000, 0xFF);         // beyond the 16 KB: refused
  EXPECT_EQ(PeekB(0xB800, 0x4000), 0);
  EXPECT_EQ(MonoReadByte(0x2000 + 80), 0x81);
  std::vector<uint32_t> px;
  const ScreenFrame f = RenderScreen(px);
  ASSERT_EQ(f.width, 640);
  ASSERT_EQ(f.height, 200);
  EXPECT_EQ(f.displayHeight, 480);
  EXPECT_EQ(px[3 * 640 + 0], 0xFFFFFFu);
  EXPECT_EQ(px[3 * 640 + 7], 0xFFFFFFu);
  EXPECT_EQ(px[3 * 640 + 1], 0u);
  EXPECT_EQ(px[2 * 640 + 0], 0u);
  OutPort(0x3D9, 0x0E);  // yellow foreground
  RenderScreen(px);
  EXPECT_EQ(px[3 * 640 + 0], 0xFFFF55u);
  // A CGA BIOS knows no palette services.
  Int10(0x1000, 0x3F01);
  EXPECT_EQ(PaletteRegister(1), 0x01);
}

class HerculesTest : public MachineTest {
 protected:
  HerculesTest() { config.adapter = AdapterKind::Hercules; }
  void Graphics(bool page1) {
    OutPort(0x3BF, 0x03);
    OutPort(0x3B8, uint8_t(0x0A | (page1 ? 0x80 : 0)));
  }
};

TEST_F(HerculesTest, StartsInMonoTextAndEntersGraphicsThroughItsPorts) {
  EXPECT_EQ(PeekB(0x40, 0x49), 0x07);
  EXPECT_EQ(PeekW(0x40, 0x10) & 0x30, 0x30);
  EXPECT_EQ(CurrentScreenFrame().width, 720);
  EXPECT_EQ(CurrentScreenFrame().height, 350);
  // Graphics needs the configuration switch first.
  OutPort(0x3B8, 0x0A);
  EXPECT_EQ(CurrentVideoMode().layout, VideoLayout::Text);
  Mem().Fill(0xB0000, 0, 0x10000);  // the driver clears the screen, the ports do not
  Graphics(false);
  ASSERT_EQ(CurrentVideoMode().layout, VideoLayout::Herc2);
  EXPECT_EQ(CurrentScreenFrame().width, 720);
  EXPECT_EQ(CurrentScreenFrame().height, 348);
  EXPECT_EQ(CurrentScreenFrame().displayHeight, 540);
  EXPECT_EQ(MonoRowOffset(1), 0x2000);
  EXPECT_EQ(MonoRowOffset(3), 0x6000);
  EXPECT_EQ(MonoRowOffset(4), 90);
  EXPECT_EQ(MonoRowOffset(5, 1), 0x8000 + 0x2000 + 90);
  EXPECT_EQ(MonoRowOffset(348), -1);
  MonoWriteByte(uint32_t(MonoRowOffset(5)), 0xC0);
  MonoWriteByte(uint32_t(MonoRowOffset(5, 1)) + 89, 0x01);
  MonoWriteByte(0x10000, 0xFF);  // beyond both pages: refused
  EXPECT_EQ(PeekB(0xC000, 0), 0);
  std::vector<uint32_t> px;
  RenderScreen(px);
  EXPECT_EQ(px[5 * 720 + 0], 0xFFFFFFu);
  EXPECT_EQ(px[5 * 720 + 1], 0xFFFFFFu);
  EXPECT_EQ(px[5 * 720 + 2], 0u);
  EXPECT_EQ(px[5 * 720 + 719], 0u);
  Graphics(true);  // page 1 shown from B800h
  EXPECT_EQ(ActiveVideoPage(), 1);
  EXPECT_EQ(DisplayStart(), 0x8000u);
  RenderScreen(px);
  EXPECT_EQ(px[5 * 720 + 0], 0u);
  EXPECT_EQ(px[5 * 720 + 719], 0xFFFFFFu);
  // Mode 7 through the BIOS brings the text screen back.
  Int10(0x0007);
  EXPECT_EQ(CurrentVideoMode().layout, VideoLayout::Text);
}

class VgaHerculesTest : public MachineTest {
 protected:
  VgaHerculesTest() { config.secondAdapter = AdapterKind::Hercules; }
};

TEST_F(VgaHerculesTest, ModesGoToTheirCardAndTheCombinationFollows) {
  EXPECT_EQ(CurrentVideoMode().mode, kModeText80);
  Int10(0x0007);
  EXPECT_EQ(CurrentVideoMode().segment, 0xB000);
  Registers r = Int10(0x1A00);
  EXPECT_EQ(r.bl(), 0x01);  // the monochrome display is now the active one
  EXPECT_EQ(r.bh(), 0x08);
  Int10(0x0012);
  EXPECT_EQ(CurrentVideoMode().mode, kModeVga640x480);
  EXPECT_EQ(Int10(0x1A00).bl(), 0x08);
}

// A pattern in every mode, checked by pixels and by a hash of the whole frame.
uint64_t Fnv(const std::vector<uint32_t>& px) {
  uint64_t h = 1469598103934665603ull;
  for (uint32_t v : px)
    for (int i = 0; i < 4; ++i) h = (h ^ ((v >> (8 * i)) & 0xFF)) * 1099511628211ull;
  return h;
}

TEST_F(MachineTest, PlanarPixelsGoThroughPaletteAndDac) {
  Int10(0x0012);
  PlanarMemory& pm = *VgaPlanes();
  // Pixel 0: colour 1 (plane 0), pixel 1: colour 2, pixel 2: colour 4, pixel 3: colour 8,
  // pixel 4: colour 15, on row 479 the last pixel colour 14.
  pm.Write(0, 0, 0x88);
  pm.Write(1, 0, 0x48);
  pm.Write(2, 0, 0x28);
  pm.Write(3, 0, 0x18);
  const uint32_t last = 479 * 80 + 79;
  for (int p = 1; p < 4; ++p) pm.WriteMasked(p, last, 0xFF, 0x01);
  std::vector<uint32_t> px;
  const ScreenFrame f = RenderScreen(px);
  ASSERT_EQ(f.width, 640);
  ASSERT_EQ(f.height, 480);
  EXPECT_EQ(px[0], 0x0000AAu);
  EXPECT_EQ(px[1], 0x00AA00u);
  EXPECT_EQ(px[2], 0xAA0000u);
  EXPECT_EQ(px[3], 0x555555u);
  EXPECT_EQ(px[4], 0xFFFFFFu);
  EXPECT_EQ(px[5], 0u);
  EXPECT_EQ(px[479 * 640 + 639], 0xFFFF55u);
  // Through the palette and the DAC.
  SetPaletteRegister(15, 0x20);
  SetDacRegister(0x20, {63, 0, 63});
  RenderScreen(px);
  EXPECT_EQ(px[4], 0xFF00FFu);
  EXPECT_EQ(Fnv(px), 0x1f7549cb33fcd155ull) << std::hex << Fnv(px);
}

TEST_F(MachineTest, PlaneAccessorsAreBounded) {
  PlanarMemory& pm = *VgaPlanes();
  pm.Write(4, 0, 1);
  pm.Write(-1, 0, 1);
  pm.Write(0, kPlaneBytes, 1);
  EXPECT_EQ(pm.Read(4, 0), 0);
  EXPECT_EQ(pm.Read(0, kPlaneBytes), 0);
  EXPECT_EQ(pm.Span(0, kPlaneBytes - 4, 4), pm.bytes[0] + kPlaneBytes - 4);
  EXPECT_EQ(pm.Span(0, kPlaneBytes - 4, 5), nullptr);
  EXPECT_EQ(pm.Span(0, 0xFFFFFFFFu, 2), nullptr);
  EXPECT_EQ(VgaPlane(4), nullptr);
  SetPaletteRegister(16, 1);
  SetDacRegister(256, {1, 1, 1});
  EXPECT_EQ(DacRegister(256), DacColor{});
  EXPECT_EQ(MonoRowOffset(0), -1);  // not a two-colour mode
  MonoWriteByte(0, 0x55);           // refused in text mode
  EXPECT_EQ(PeekB(0xB800, 0), 0x20);
}

TEST_F(MachineTest, SecondPageOfMode10hIsShown) {
  Int10(0x0010);
  VgaPlane(3)[0x8000] = 0x80;  // pixel 0 of page 1: colour 8
  std::vector<uint32_t> px;
  RenderScreen(px);
  EXPECT_EQ(px[0], 0u);
  Int10(0x0501);
  RenderScreen(px);
  EXPECT_EQ(px[0], 0x555555u);
}

TEST_F(MachineTest, TextScreenWithFontAttributesAndCursor) {
  // A font whose glyph 'A' has every row 0xF0, all others blank.
  std::vector<uint8_t> font(256 * 16, 0);
  for (int i = 0; i < 16; ++i) font['A' * 16 + i] = 0xF0;
  SetTextFont(16, font.data());
  PokeW(0xB800, 0, 0x1E41);  // 'A' yellow on blue
  Int10(0x0200, 0, 0, 0x0102);  // cursor to row 1, column 2
  std::vector<uint32_t> px;
  RenderScreen(px);
  EXPECT_EQ(px[0], 0xFFFF55u);
  EXPECT_EQ(px[4], 0x0000AAu);
  EXPECT_EQ(px[8], 0u);  // next cell: blank on black
  // The cursor: the lower lines of cell (1, 2) in its foreground colour.
  EXPECT_EQ(px[(16 + 14) * 640 + 16], 0xAAAAAAu);
  EXPECT_EQ(px[(16 + 2) * 640 + 16], 0u);
  Int10(0x0100, 0, 0x2000);  // cursor off
  RenderScreen(px);
  EXPECT_EQ(px[(16 + 14) * 640 + 16], 0u);
  EXPECT_EQ(Fnv(px), 0x5d7a4d0a1a99bc03ull) << std::hex << Fnv(px);
}

TEST_F(MachineTest, TeletypeWritesAdvancesAndScrolls) {
  for (char c : std::string("Hi\r\n")) Int10(uint16_t(0x0E00 | uint8_t(c)));
  EXPECT_EQ(PeekB(0xB800, 0), 'H');
  EXPECT_EQ(PeekB(0xB800, 2), 'i');
  EXPECT_EQ(PeekW(0x40, 0x50), 0x0100);  // row 1, column 0
  for (int i = 0; i < 24; ++i) VideoTeletype('\n');
  VideoTeletype('Z');
  // Two lines scrolled off: "Hi" is gone and 'Z' sits on the last row.
  EXPECT_EQ(PeekB(0xB800, 0), ' ');
  EXPECT_EQ(PeekB(0xB800, 24 * 160), 'Z');
  EXPECT_EQ(PeekW(0x40, 0x50), 0x1801);
}

TEST_F(MachineTest, ScreenVersionMovesOnlyWithChanges) {
  Int10(0x0012);
  const uint64_t a = ScreenVersion();
  EXPECT_EQ(ScreenVersion(), a);
  VgaPlane(1)[38399] = 1;  // last byte of the visible screen
  const uint64_t b = ScreenVersion();
  EXPECT_NE(b, a);
  EXPECT_EQ(ScreenVersion(), b);
  VgaPlane(1)[38400] = 1;  // beyond what mode 12h shows
  EXPECT_EQ(ScreenVersion(), b);
  SetDacRegister(1, {1, 2, 3});  // colour 1 changes
  EXPECT_NE(ScreenVersion(), b);
}

// Every way the shown screen can change moves the change count, and the screen version
// follows; the version is then compared only when the count has moved.
struct ShownChange {
  const char* name;
  AdapterKind adapter;
  void (*setUp)();
  void (*change)();
};

void Mode12() { Int10(0x0012); }
void Mode3() { Int10(0x0003); }
void Mode6() { Int10(0x0006); }
void Mode12WithALine() {
  Mode12();
  VgaPlane(0)[80] = 0xFF;  // so the picture moves with the display start
}
void Mode3WithALetter() {
  Mode3();
  PokeB(0xB800, 0, 'A');  // so the picture changes with the font
}
void HerculesGraphics() {
  OutPort(0x3BF, 3);
  OutPort(0x3B8, 0x0A);
}
void AttributeWrite(uint8_t index, uint8_t value) {
  InPort(0x3DA);  // the flip-flop to the index
  OutPort(0x3C0, index);
  OutPort(0x3C0, value);
  OutPort(0x3C0, 0x20);  // the screen on again
}

const ShownChange kShownChanges[] = {
    {"PlaneThroughVgaPlane", AdapterKind::VGA, Mode12, [] { VgaPlane(2)[100] = 0xFF; }},
    {"PlaneThroughVgaPlanes", AdapterKind::VGA, Mode12,
     [] { VgaPlanes()->Write(3, 38399, 0x81); }},
    {"PaletteSetter", AdapterKind::VGA, Mode12, [] { SetPaletteRegister(1, 0x3F); }},
    {"PaletteBios", AdapterKind::VGA, Mode12, [] { Int10(0x1000, 0x3F01); }},
    {"PalettePorts", AdapterKind::VGA, Mode12, [] { AttributeWrite(0x01, 0x3F); }},
    {"DacSetter", AdapterKind::VGA, Mode12, [] { SetDacRegister(0, {63, 0, 0}); }},
    {"DacPorts", AdapterKind::VGA, Mode12,
     [] {
       OutPort(0x3C8, 0);
       for (uint8_t v : {63, 63, 0}) OutPort(0x3C9, v);
     }},
    {"DacBios", AdapterKind::VGA, Mode12, [] { Int10(0x1010, 0, 0x3F3F, 0x3F00); }},
    {"DacMaskPort", AdapterKind::VGA, Mode12, [] { OutPort(0x3C6, 0x00); }},
    {"Mode", AdapterKind::VGA, Mode12, [] { Int10(0x0010); }},
    {"CrtcStart", AdapterKind::VGA, Mode12WithALine,
     [] {
       OutPort(0x3D4, 0x0D);
       OutPort(0x3D5, 80);
     }},
    {"TextPoke", AdapterKind::VGA, Mode3, [] { PokeB(0xB800, 2 * 81, 'X'); }},
    {"TextBlockWrite", AdapterKind::VGA, Mode3,
     [] { Mem().Write(FarPtr(0xB800, 160).Linear(), "A\x1F", 2); }},
    {"TextHostPointer", AdapterKind::VGA, Mode3, [] { HostPtr(FarPtr(0xB800, 0))[0] = 'Q'; }},
    {"TextTeletype", AdapterKind::VGA, Mode3, [] { VideoTeletype('W'); }},
    {"TextCursor", AdapterKind::VGA, Mode3, [] { Int10(0x0200, 0, 0, 0x0A0A); }},
    {"TextFont", AdapterKind::VGA, Mode3WithALetter,
     [] {
       std::vector<uint8_t> glyphs(256 * 16, 0xFF);
       SetTextFont(16, glyphs.data());
     }},
    {"CgaFrameBuffer", AdapterKind::VGA, Mode6, [] { MonoWriteByte(0x2000, 0xF0); }},
    {"HerculesPage", AdapterKind::Hercules, HerculesGraphics, [] { OutPort(0x3B8, 0x8A); }},
};

void PrintTo(const ShownChange& c, std::ostream* os) { *os << c.name; }

class ShownChangeTest : public MachineTest, public ::testing::WithParamInterface<ShownChange> {
 protected:
  ShownChangeTest() { config.adapter = GetParam().adapter; }
};

TEST_P(ShownChangeTest, MovesTheCountAndTheVersion) {
  GetParam().setUp();
  const uint64_t version = ScreenVersion();
  ASSERT_EQ(ScreenVersion(), version);
  const uint64_t count = VideoChangeCount();
  GetParam().change();
  EXPECT_NE(VideoChangeCount(), count);
  EXPECT_NE(ScreenVersion(), version);
}

INSTANTIATE_TEST_SUITE_P(Paths, ShownChangeTest, ::testing::ValuesIn(kShownChanges),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MachineTest, ReadsAndWritesBesideVideoMemoryLeaveTheCountAlone) {
  Int10(0x0003);
  PokeB(0xB800, 0, 'A');
  const uint64_t version = ScreenVersion();
  const uint64_t count = VideoChangeCount();
  std::vector<uint32_t> pixels;
  for (int i = 0; i < 200; ++i) {  // past the checks between two comparisons
    EXPECT_EQ(ScreenVersion(), version);
    EXPECT_EQ(PeekB(0xB800, 0), 'A');
    uint8_t buf[4];
    Mem().Read(FarPtr(0xB800, 0).Linear(), buf, sizeof buf);
    InPort(0x3DA);
    InPort(0x3C9);
    PaletteRegister(1);
    DacRegister(1);
    CurrentVideoMode();
    RenderScreen(pixels);
  }
  PokeB(0x9000, 0xFFFF, 1);  // the last byte of conventional memory
  PokeB(0xC000, 0x0000, 1);  // the first byte past video memory
  Mem().Fill(0x90000, 0, 0x10000);
  EXPECT_EQ(VideoChangeCount(), count);
  EXPECT_EQ(ScreenVersion(), version);
  // A block that runs from below into video memory counts.
  Mem().Fill(0x9FFF0, 0, 32);
  EXPECT_NE(VideoChangeCount(), count);
}

TEST_F(MachineTest, AWriteThatChangesNothingKeepsTheVersion) {
  Int10(0x0012);
  VgaPlane(0)[0] = 0x0F;
  const uint64_t version = ScreenVersion();
  const uint64_t count = VideoChangeCount();
  VgaPlane(0)[0] = 0x0F;
  SetDacRegister(0, DacRegister(0));
  EXPECT_NE(VideoChangeCount(), count);
  EXPECT_EQ(ScreenVersion(), version);
}

// A caller that kept a plane pointer from before the last comparison still gets its change
// shown, by the comparison that runs now and then on an unchanged count.
TEST_F(MachineTest, AWriteThroughAKeptPointerShowsWithinTheChecksBetweenComparisons) {
  Int10(0x0012);
  uint8_t* plane = VgaPlane(0);
  const uint64_t version = ScreenVersion();
  plane[0] = 0xFF;
  bool seen = false;
  for (int i = 0; i < 64 && !seen; ++i) seen = ScreenVersion() != version;
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace pane
