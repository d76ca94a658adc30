// pgiwrite: writes the image of a display driver the program carries to a .PGI file, so
// that a driver can be loaded from disk.
//   pgiwrite GREVGA16|GRCGABW|GRHERCBW [FILE]   (FILE defaults to NAME.PGI)
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/GRCGABW.h"
#include "graphics/GREVGA16.h"
#include "graphics/GRHERCBW.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || std::strcmp(argv[1], "--help") == 0) {
    std::fprintf(stderr, "usage: pgiwrite GREVGA16|GRCGABW|GRHERCBW [FILE]\n");
    return argc == 2 ? 0 : 2;
  }
  const std::string name = argv[1];
  std::vector<uint8_t> image;
  if (name == "GREVGA16")
    image = pane::GREVGA16Image();
  else if (name == "GRCGABW")
    image = pane::GRCGABWImage();
  else if (name == "GRHERCBW")
    image = pane::GRHERCBWImage();
  else {
    std::fprintf(stderr, "pgiwrite: no carried driver is named %s\n", name.c_str());
    return 2;
  }
  const std::string file = argc == 3 ? argv[2] : name + ".PGI";
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f || std::fwrite(image.data(), 1, image.size(), f) != image.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "pgiwrite: cannot write %s\n", file.c_str());
    return 1;
  }
  std::printf("%s: %zu bytes\n", file.c_str(), image.size());
  return 0;
}
