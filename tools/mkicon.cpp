// mkicon: draws the book picker's icon, its frame in small: the shadowed frame, the picked
// name above the list, the list with its selected row inverted and the slider with its two
// scroll buttons. The same rectangles make a 48x48 PNG and a scalable SVG, so the two agree.
//   mkicon ICON.png ICON.svg
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 48;

struct Box {
  int x, y, w, h;
  uint32_t rgb;  // 0xRRGGBB, always opaque
};

// The VGA colours the picker draws with.
constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kBlue = 0x0000AA, kGrey = 0xAAAAAA,
                   kDarkGrey = 0x555555;

// A Chinese name as a row of small square glyphs.
void Name(std::vector<Box>& boxes, int x, int y, int glyphs, uint32_t rgb) {
  for (int i = 0; i < glyphs; ++i) boxes.push_back({x + 4 * i, y, 3, 3, rgb});
}

// Painted in order, later boxes over earlier ones.
std::vector<Box> IconBoxes() {
  std::vector<Box> b;
  b.push_back({4, 4, 42, 42, kDarkGrey});  // the frame's shadow
  b.push_back({1, 1, 42, 42, kBlack});     // the frame
  b.push_back({2, 2, 40, 40, kWhite});
  Name(b, 5, 5, 3, kBlue);  // the selected name, above the list
  b.push_back({5, 11, 34, 29, kBlack});  // the list's box
  b.push_back({6, 12, 26, 27, kWhite});
  const int glyphs[5] = {3, 4, 3, 3, 3};
  for (int row = 0; row < 5; ++row) {
    const int y = 13 + 5 * row;
    const bool selected = row == 3;
    if (selected) b.push_back({6, y, 26, 5, kBlack});
    Name(b, 8, y + 1, glyphs[row], selected ? kWhite : kBlack);
  }
  // The slider: its track, the two scroll buttons with their arrows, and the bar.
  b.push_back({33, 12, 5, 27, kGrey});
  b.push_back({33, 12, 5, 5, kWhite});
  b.push_back({33, 17, 5, 1, kBlack});
  b.push_back({35, 13, 1, 1, kBlack});
  b.push_back({34, 14, 3, 1, kBlack});
  b.push_back({33, 33, 5, 1, kBlack});
  b.push_back({33, 34, 5, 5, kWhite});
  b.push_back({34, 36, 3, 1, kBlack});
  b.push_back({35, 37, 1, 1, kBlack});
  b.push_back({33, 20, 5, 4, kWhite});
  b.push_back({33, 20, 5, 1, kBlack});
  b.push_back({33, 23, 5, 1, kBlack});
  return b;
}

// libpng reports errors by a jump back to here; nothing is made or changed after the setjmp.
bool EncodePng(png_structp png, png_infop info, FILE* f, const std::vector<uint8_t>& rgba) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, f);
  png_set_IHDR(png, info, kSize, kSize, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < kSize; ++y) png_write_row(png, const_cast<uint8_t*>(&rgba[y * kSize * 4]));
  png_write_end(png, nullptr);
  return true;
}

bool WriteIconPng(const char* path, const std::vector<Box>& boxes) {
  std::vector<uint8_t> rgba(kSize * kSize * 4, 0);  // transparent where nothing is painted
  for (const Box& box : boxes)
    for (int y = box.y; y < box.y + box.h && y < kSize; ++y)
      for (int x = box.x; x < box.x + box.w && x < kSize; ++x) {
        uint8_t* p = &rgba[(y * kSize + x) * 4];
        p[0] = box.rgb >> 16;
        p[1] = (box.rgb >> 8) & 0xFF;
        p[2] = box.rgb & 0xFF;
        p[3] = 0xFF;
      }
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const bool ok = png && info && EncodePng(png, info, f, rgba);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0 && ok;
}

bool WriteIconSvg(const char* path, const std::vector<Box>& boxes) {
  std::ofstream out(path);
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kSize << "\" height=\"" << kSize
      << "\" viewBox=\"0 0 " << kSize << ' ' << kSize << "\" shape-rendering=\"crispEdges\">\n";
  for (const Box& box : boxes) {
    char fill[8];
    std::snprintf(fill, sizeof fill, "#%06X", static_cast<unsigned>(box.rgb));
    out << "  <rect x=\"" << box.x << "\" y=\"" << box.y << "\" width=\"" << box.w
        << "\" height=\"" << box.h << "\" fill=\"" << fill << "\"/>\n";
  }
  out << "</svg>\n";
  out.close();
  return !out.fail();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkicon ICON.png ICON.svg\n");
    return 2;
  }
  const std::vector<Box> boxes = IconBoxes();
  if (!WriteIconPng(argv[1], boxes)) {
    std::fprintf(stderr, "mkicon: cannot write %s\n", argv[1]);
    return 1;
  }
  if (!WriteIconSvg(argv[2], boxes)) {
    std::fprintf(stderr, "mkicon: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
