/*
 * Reads 8-bit palettized bitmaps, from a module's resources or from a BMP file, into an Image of
 * 0x00RRGGBB pixels. Both entry points find the bytes of the device-independent bitmap and hand
 * them to read_dib, which checks the header, palette and rows against the byte count before
 * copying any pixel. A problem comes back as text naming the source, and an empty string means the
 * image was filled.
 */
#include "bench/core/bitmap.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// A device-independent bitmap in memory (the header, the palette and the
// rows), `size` bytes of it; `name` is what the messages call it.
std::string read_dib(const uint8_t* data, uint64_t size, const std::string& name, Image& out) {
  BITMAPINFOHEADER hdr;
  // The header must fit before it is copied out of the bytes.
  if (size < sizeof hdr) return name + " is cut short: " + std::to_string(size) + " bytes";
  std::memcpy(&hdr, data, sizeof hdr);
  if (hdr.biBitCount != 8 || hdr.biCompression != BI_RGB || hdr.biWidth <= 0 || hdr.biHeight == 0 ||
      hdr.biSize < sizeof hdr || hdr.biClrUsed > 256)
    return name + " is not an uncompressed 8-bit bitmap with a palette";
  // In 64 bits: a header may claim anything.
  const uint64_t w = uint64_t(hdr.biWidth), h = hdr.biHeight < 0 ? -int64_t(hdr.biHeight) : hdr.biHeight;
  // Rows are padded to 4 bytes, so a width of 5 gives a stride of 8; biClrUsed of 0 means a full
  // 256-entry palette.
  const uint64_t colours = hdr.biClrUsed ? hdr.biClrUsed : 256, stride = (w + 3) & ~uint64_t{3};
  // Palette entries take 4 bytes each: a 10 x 2 image with 256 colours needs biSize + 1024 + 24
  // bytes.
  if (uint64_t(hdr.biSize) + 4 * colours + stride * h > size)
    return name + ": its header claims " + std::to_string(w) + " x " + std::to_string(h) +
           " pixels, more than its " + std::to_string(size) + " bytes hold";
  if (w > 4096 || h > 4096)
    return name + " is " + std::to_string(w) + " x " + std::to_string(h) + ", larger than a gauge";
  // The palette follows the header's own biSize, which may be larger than BITMAPINFOHEADER.
  const uint8_t* palette = data + hdr.biSize;
  const uint8_t* pixels = palette + 4 * colours;
  out = Image(int(w), int(h));
  for (uint64_t y = 0; y < h; ++y)
    for (uint64_t x = 0; x < w; ++x) {
      // A positive height stores the bottom row first, so image row y reads stored row h - 1 - y;
      // a negative height is already top-down.
      const uint8_t i = pixels[(hdr.biHeight > 0 ? h - 1 - y : y) * stride + x];
      // An index past the palette takes entry 0.
      const uint8_t* p = palette + 4 * (i < colours ? i : 0);
      // Entries are stored blue, green, red.
      out.at(int(x), int(y)) = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }
  return "";
}

}  // namespace

std::string load_bitmap(HMODULE module, int resource_id, Image& out) {
  const std::string name = "bitmap resource " + std::to_string(resource_id);
  // Type 2 is RT_BITMAP; its data starts at the info header, with no BITMAPFILEHEADER.
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(resource_id), MAKEINTRESOURCEA(2));
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const auto* data = static_cast<const uint8_t*>(loaded ? LockResource(loaded) : nullptr);
  if (!data) return name + " is missing from the module";
  return read_dib(data, SizeofResource(module, found), name, out);
}

std::string load_bitmap_file(const std::string& path, Image& out) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) return "cannot open " + path;
  std::vector<uint8_t> bytes;
  uint8_t block[65536];
  // The whole file is read in 64 KiB blocks.
  for (size_t n; (n = std::fread(block, 1, sizeof block, f.get())) > 0;) bytes.insert(bytes.end(), block, block + n);
  BITMAPFILEHEADER file;
  if (bytes.size() < sizeof file) return path + " is not a BMP file";
  std::memcpy(&file, bytes.data(), sizeof file);
  // 0x4D42 is "BM" read little-endian.
  if (file.bfType != 0x4D42) return path + " is not a BMP file";
  return read_dib(bytes.data() + sizeof file, bytes.size() - sizeof file, path, out);
}
