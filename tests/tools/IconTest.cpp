// The icon tool: the 48x48 PNG and the SVG show the same picture, pixel for pixel where the
// SVG paints, and the picture is the picker's frame (its selected row inverted).
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "host/Png.h"
#include "tools/ToolRun.h"

namespace pane::testing {
namespace {

using IconTest = ToolTest;

TEST_F(IconTest, PngAndSvgShowTheSamePicture) {
  std::string out;
  ASSERT_EQ(Run("'" + Built("mkicon") + "' icon.png icon.svg", &out), 0);
  PngImage png;
  std::string error;
  ASSERT_TRUE(ReadPng((dir_ / "icon.png").string(), png, &error)) << error;
  ASSERT_EQ(png.width, 48);
  ASSERT_EQ(png.height, 48);

  const std::string svg = Read(dir_ / "icon.svg");
  EXPECT_NE(svg.find("viewBox=\"0 0 48 48\""), std::string::npos);
  // The SVG's rectangles painted in order, as a viewer paints them.
  std::vector<int64_t> model(48 * 48, -1);  // -1: nothing painted
  const std::regex rect(R"re(<rect x="(\d+)" y="(\d+)" width="(\d+)" height="(\d+)" fill="#([0-9A-F]{6})"/>)re");
  int rects = 0;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), rect); it != std::sregex_iterator(); ++it, ++rects) {
    const int x = std::stoi((*it)[1]), y = std::stoi((*it)[2]), w = std::stoi((*it)[3]), h = std::stoi((*it)[4]);
    ASSERT_LE(x + w, 48);
    ASSERT_LE(y + h, 48);
    for (int yy = y; yy < y + h; ++yy)
      for (int xx = x; xx < x + w; ++xx) model[yy * 48 + xx] = std::stoi((*it)[5], nullptr, 16);
  }
  ASSERT_GT(rects, 10);
  int painted = 0;
  for (int i = 0; i < 48 * 48; ++i)
    if (model[i] >= 0) {
      ++painted;
      ASSERT_EQ(png.pixels[i], static_cast<uint32_t>(model[i])) << "pixel " << i % 48 << "," << i / 48;
    }
  EXPECT_GT(painted, 40 * 40);
  EXPECT_EQ(model[0], -1) << "the corner outside the frame and its shadow is left clear";
  // The selected row is black across the list, with white glyphs in it.
  EXPECT_EQ(model[30 * 48 + 7], 0x000000);
  EXPECT_EQ(model[30 * 48 + 9], 0xFFFFFF);
}

TEST_F(IconTest, UnwritableFileIsAnError) {
  std::string out;
  EXPECT_EQ(Run("'" + Built("mkicon") + "' no-such-dir/icon.png icon.svg", &out), 1);
  EXPECT_EQ(Run("'" + Built("mkicon") + "'", &out), 2);
}

}  // namespace
}  // namespace pane::testing
