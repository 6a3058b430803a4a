// A gauge's bitmaps as the host loads them: resources of the module, by
// number, uncompressed 8-bit with a palette; and a panel's background, a
// BMP file of the same kind. Every size in the header is
// checked against the bytes that hold it before a pixel is read.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, top row first
  Image() = default;
  Image(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {}
  uint32_t& at(int x, int y) { return pixels[size_t(y) * width + x]; }
  uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// A bitmap resource of the loaded module; what is wrong with it, or an
// empty string.
std::string load_bitmap(HMODULE module, int resource_id, Image& out);
// A BMP file; what is wrong with it (one that cannot be opened too), or an
// empty string.
std::string load_bitmap_file(const std::string& path, Image& out);
