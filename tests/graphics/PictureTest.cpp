// Picture checks: one scene drawn with every kind of primitive in each mode of the carried
// drivers, compared by a hash of video memory with the fixtures in tests/data. With
// PANE_UPDATE_FIXTURES=1 the test rewrites the fixture line and leaves a PNG of the scene in
// the build directory (graphics-scenes/) to be looked at (run it with ctest -j1 then).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "GraphicsFixture.h"
#include "host/Png.h"
#include "platform/core/Runtime.h"

namespace pane {
namespace {

using testing::GraphicsTest;

// One text file serves all the modes, with a mode name and its hash in hexadecimal on each line.
const std::string kFixtures = std::string(PANE_TEST_DATA) + "/graphics_scenes.txt";

// FNV-1a over the visible page of video memory and the palette.
uint64_t VideoMemoryHash() {
  const VideoModeInfo& m = CurrentVideoMode();
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](uint8_t b) {
    h ^= b;
    h *= 1099511628211ull;
  };
  for (uint16_t y = 0; y < m.height; ++y) {
    if (m.layout == VideoLayout::Planar) {
      for (int p = 0; p < 4; ++p)
        for (uint32_t b = 0; b < m.bytesPerRow; ++b) mix(VgaPlane(p)[y * m.bytesPerRow + b]);
    } else {
      // The mono adapters store their rows interleaved, so each row's start has to be looked up
      // and cannot be found by multiplying.
      const uint32_t row = uint32_t(MonoRowOffset(y, 0));
      for (uint32_t b = 0; b < m.bytesPerRow; ++b) mix(MonoReadByte(row + b));
    }
  }
  if (m.layout == VideoLayout::Planar)
    for (int i = 0; i < 16; ++i) mix(PaletteRegister(i));
  return h;
}

// A missing file gives an empty map, not an error here; the test then reports that the mode has no
// fixture. Names and hashes are split at white space, so neither may contain any.
std::map<std::string, std::string> ReadFixtures() {
  std::map<std::string, std::string> f;
  std::ifstream in(kFixtures);
  std::string name, hash;
  while (in >> name >> hash) f[name] = hash;
  return f;
}

void WriteFixture(const std::string& name, const std::string& hash) {
  // The old lines must be read before the output stream opens, because opening it empties the
  // file. Two tests doing this at once could lose each other's lines, hence the single job for
  // updates. The map writes the lines sorted by name.
  std::map<std::string, std::string> f = ReadFixtures();
  f[name] = hash;
  std::ofstream out(kFixtures);
  for (const auto& [n, h] : f) out << n << " " << h << "\n";
}

// Thirty-two 16-bit rows in two sets of sixteen, stored low byte first: 0x3FFF becomes FF, 3F.
FarPtr Arrow() {
  const uint16_t masks[32] = {0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F,
                              0x003F, 0x001F, 0x01FF, 0x10FF, 0x30FF, 0xF87F, 0xF87F, 0xFC7F,
                              0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00,
                              0x7F80, 0x7C00, 0x6C00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0000};
  uint8_t b[64];
  for (int i = 0; i < 32; ++i) {
    b[2 * i] = uint8_t(masks[i]);
    b[2 * i + 1] = uint8_t(masks[i] >> 8);
  }
  return FarOf(PlaceStatic(b, 64));
}

// The scene: a checkered ground with a border, shadowed boxes filled in each style, lines in
// each write mode, an XOR box, an inverted copy of a part, a scrolled part, a picture and
// the cursor.
void DrawScene() {
  // Nearly all positions are worked out from the largest coordinates, so one scene suits screens
  // from 640x200 to 800x600. Changing any step, or the order of steps that overlap, changes the
  // hash in every mode it touches.
  const int16_t mx = GetMaxX(), my = GetMaxY();
  SetFillPattern({0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}, 15);
  Bar(0, 0, mx, my);
  SetColor(15);
  Rectangle(0, 0, mx, my);
  for (int s = 0; s < 12; ++s) {
    // On a screen 640 wide the boxes start about 51 pixels apart, at 10, 61 and so on up to 577,
    // and x1 is 45 to the right of each start.
    const int16_t x = int16_t(10 + s * (mx - 20) / 12), y = 10;
    const int16_t x1 = int16_t(x + (mx - 20) / 12 - 6), y1 = int16_t(y + my / 6);
    SetFillStyle(uint16_t(s), uint16_t(1 + s));
    Bar(x, int16_t(y + 1), int16_t(x1 - 2), int16_t(y1 - 3));
    SetColor(0);
    Rectangle(x, y, int16_t(x1 - 2), int16_t(y1 - 2));
    // The shadow is two lines just outside the outline, to its bottom and right, each starting one
    // pixel in from the corner.
    FastLine(uint16_t(x + 1), uint16_t(y1 - 1), uint16_t(x1), uint16_t(y1 - 1), 0);
    FastLine(uint16_t(x1 - 1), uint16_t(y + 1), uint16_t(x1 - 1), uint16_t(y1), 0);
  }
  const uint16_t band = uint16_t(my / 3);
  // The write modes need a ground that is not 0, or AND would show nothing. In sixteen colours,
  // line colour 10 over 6 gives 2 with AND, 14 with OR and 12 with XOR.
  FastBar(10, band, uint16_t(mx - 10), uint16_t(band + my / 6), 6);
  const uint16_t modes[4] = {FGNorm, FGAnd, FGOr, FGXor};
  for (int m = 0; m < 4; ++m) {
    ActivePaneMode.SetRmwBits(modes[m]);
    // Each mode has its own quarter of the band, with a gap of 10 at its end. The five lines start
    // 4 rows apart and end 2 rows apart, so each has a different slope.
    for (int k = 0; k < 5; ++k)
      FastLine(uint16_t(20 + m * (mx - 40) / 4), uint16_t(band + 3 + 4 * k),
               uint16_t(20 + (m + 1) * (mx - 40) / 4 - 10), uint16_t(band + my / 6 - 3 - 2 * k),
               uint16_t(9 + k));
  }
  // Without this the steps below would still draw in XOR.
  ActivePaneMode.SetRmwBits(FGNorm);
  // 204 is 11001100 in binary, two bits on and two off. The mask goes back to 255, all bits on,
  // right after this line.
  ActivePaneMode.SetPaneFillMask(204);
  FastLine(10, uint16_t(band + my / 6 + 2), uint16_t(mx - 10), uint16_t(band + my / 6 + 2), 14);
  ActivePaneMode.SetPaneFillMask(255);
  XORBox(30, uint16_t(band - 8), uint16_t(mx / 2), uint16_t(band + my / 4), 15);
  const uint16_t iy = uint16_t(my * 2 / 3);
  // The block is sized from the same corners that GetBitI is given next, so the two must be
  // changed together. It takes in part of the first boxes, 151 pixels wide.
  std::vector<uint8_t> img(std::size_t(BigImageSize(13, 12, 13 + 150, 12 + my / 8)));
  GetBitI(13, 12, 13 + 150, uint16_t(12 + my / 8), img);
  Putbiti(17, iy, img, FGNot);
  FastScrollUp(200, iy, 300, uint16_t(iy + my / 8), 5);
  MoveVideoPixels(13, 12, 100, 40, 320, iy, 0, -3, 0, 0);
  const std::vector<uint8_t> pict = {14,   0,    0x81, 0x01, 9,    0x82, 0x82, 8,
                                     0x83, 0x83, 7,    0x05, 0x84, 12,   0x06, 0x85};
  Putpict(uint16_t(mx - 40), iy, pict, 1);
  xorrubber(uint16_t(mx - 100), iy, uint16_t(mx - 50), uint16_t(iy + 30), 15, 3);
  // The mask has to be set before the cursor is shown. The cursor comes last, over the finished
  // scene, and its pixels count in the hash.
  ActivePaneMode.SetMouseMask(Arrow());
  MCursorOn(int16_t(mx / 2), int16_t(my / 2));
}

struct SceneCase {
  // This name enters the mode, finds the fixture, and names both the picture and the test, so it
  // may hold only letters, digits and underscores.
  const char* mode;
  AdapterKind adapter;
  bool extended;
};

// GoogleTest finds this by its argument type and shows the mode's name in place of the raw bytes
// of the struct.
void PrintTo(const SceneCase& c, std::ostream* os) {
  *os << c.mode;
}

class SceneTest : public GraphicsTest, public ::testing::WithParamInterface<SceneCase> {
 protected:
  SceneTest() {
    config.adapter = GetParam().adapter;
    config.extendedVga = GetParam().extended;
  }
};

TEST_P(SceneTest, MatchesItsFixture) {
  const std::string mode = GetParam().mode;
  uint64_t hash = 0;
  std::vector<uint32_t> pixels;
  ScreenFrame frame;
  // The hash and the rendered frame are taken inside the run, while the mode is still set, and
  // used after it ends.
  RunGfx([&] {
    Enter(mode);
    DrawScene();
    hash = VideoMemoryHash();
    frame = RenderScreen(pixels);
  });
  std::ostringstream hex;
  hex << std::hex << hash;
  if (const char* u = std::getenv("PANE_UPDATE_FIXTURES"); u && std::string(u) == "1") {
    WriteFixture(mode, hex.str());
    const std::string dir = std::string(PANE_BINARY_DIR) + "/graphics-scenes";
    std::filesystem::create_directories(dir);
    std::string error;
    EXPECT_TRUE(WritePng(dir + "/" + mode + ".png", pixels.data(), frame.width, frame.height,
                         frame.width, frame.displayWidth, frame.displayHeight, &error))
        << error;
    // An update run does not compare, so it fails only if the picture cannot be written.
    return;
  }
  const auto fixtures = ReadFixtures();
  const auto it = fixtures.find(mode);
  // Stops here when the mode has no line, since the next check reads through the iterator.
  ASSERT_NE(it, fixtures.end()) << "no fixture for " << mode << " in " << kFixtures;
  EXPECT_EQ(hex.str(), it->second) << "the scene in " << mode << " changed";
}

// One adapter can carry several modes, each with its own fixture line. The last argument names
// each test after its mode instead of a number.
INSTANTIATE_TEST_SUITE_P(CarriedModes, SceneTest,
                         ::testing::Values(SceneCase{"EGA640x350x16", AdapterKind::EGA, false},
                                           SceneCase{"VGA640x480x16", AdapterKind::VGA, false},
                                           SceneCase{"SVGA800x600x16", AdapterKind::VGA, true},
                                           SceneCase{"TWVGA800x564x16", AdapterKind::VGA, true},
                                           SceneCase{"TWVGA752x564x16", AdapterKind::VGA, true},
                                           SceneCase{"CGA640x200x2", AdapterKind::CGA, false},
                                           SceneCase{"HERC720x348x2", AdapterKind::Hercules, false},
                                           SceneCase{"HGC1720x348x2", AdapterKind::Hercules,
                                                     false}),
                         [](const auto& info) { return std::string(info.param.mode); });

}  // namespace
}  // namespace pane
