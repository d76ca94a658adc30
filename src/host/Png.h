// PNG files of screen pictures: 8-bit RGB, one screen pixel to one PNG pixel, with a pHYs
// chunk that gives the pixel aspect of the mode (the picture's 4:3 display size), and the
// reading of such files back for picture tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pane {

struct PngImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, row by row
  uint32_t ppuX = 1, ppuY = 1;   // pHYs pixels per unit (1:1 without the chunk)
};

// Writes the pixels (pitch in pixels) as a PNG. displayWidth x displayHeight is the size the
// picture is meant to be seen at; its ratio to width x height goes into pHYs. The file is
// written under a temporary name and renamed, so a failed write leaves no broken file.
// False with a message in *error when the file cannot be written.
bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height,
              std::size_t pitch, int displayWidth, int displayHeight, std::string* error);

// Reads an 8-bit RGB or RGBA PNG (any other kind is converted); false with a message when the
// file cannot be read or is not a PNG.
bool ReadPng(const std::string& path, PngImage& out, std::string* error);

}  // namespace pane
