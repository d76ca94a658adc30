// Screens compared with picture fixtures: a file of "name hash" lines in tests/data, the hash
// an FNV-1a over the image's size and pixels. With PANE_UPDATE_FIXTURES=1 a comparison
// rewrites its line instead and leaves the PNG in a folder of the build to look at.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "host/Png.h"

namespace pane::testing {

inline std::string HashOf(const PngImage& img) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  };
  mix(uint32_t(img.width));
  mix(uint32_t(img.height));
  for (uint32_t p : img.pixels) mix(p);
  std::ostringstream hex;
  hex << std::hex << h;
  return hex.str();
}

inline bool UpdatingFixtures() {
  const char* u = std::getenv("PANE_UPDATE_FIXTURES");
  return u != nullptr && *u == '1';
}

class PictureFixture {
 public:
  // file: the fixtures' file name in tests/data; keep: the build's folder for updated PNGs.
  PictureFixture(const std::string& file, const std::string& keep)
      : file_(std::string(PANE_TEST_DATA) + "/" + file),
        keep_(std::filesystem::path(PANE_BINARY_DIR) / keep) {}

  std::map<std::string, std::string> Read() const {
    std::map<std::string, std::string> f;
    std::ifstream in(file_);
    std::string name, hash;
    while (in >> name >> hash) f[name] = hash;
    return f;
  }

  void Expect(const std::string& key, const PngImage& img) const {
    const std::string hash = HashOf(img);
    if (UpdatingFixtures()) {
      std::map<std::string, std::string> f = Read();
      f[key] = hash;
      std::ofstream out(file_);
      for (const auto& [n, v] : f) out << n << " " << v << "\n";
      std::filesystem::create_directories(keep_);
      std::string error;
      WritePng((keep_ / (key + ".png")).string(), img.pixels.data(), img.width, img.height,
               std::size_t(img.width), img.width, img.height, &error);
      return;
    }
    const auto f = Read();
    const auto it = f.find(key);
    ASSERT_NE(it, f.end()) << "no picture fixture " << key << " (PANE_UPDATE_FIXTURES=1)";
    EXPECT_EQ(it->second, hash) << "the screen " << key << " has changed";
  }

 private:
  std::string file_;
  std::filesystem::path keep_;
};

}  // namespace pane::testing
