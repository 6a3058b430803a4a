// What a panel window must look like, put together here from the pieces:
// the background bitmap, and each gauge's frame as `bench draw` wrote it,
// scaled into its rectangle (a window pixel shows the gauge pixel under its
// centre; black shows the background). Compared pixel for pixel with the
// window `bench panel ... draw` wrote. With --smooth, by area: a window
// pixel is the mean of the part of the gauge's picture it covers, black
// counting as the background, to the nearest level (halves up).
//
//   panel_expected [--smooth] PANEL.bmp BACKGROUND.bmp [GAUGE.bmp LEFT TOP WIDTH HEIGHT]...
//
// Reads BMP files itself (8-bit with a palette, or 24-bit): nothing of the
// bench's own drawing or reading is used.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/check.h"

namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB, top row first
  uint32_t at(int x, int y) const { return rgb[size_t(y) * width + x]; }
};

uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

bool read_bmp(const char* path, Picture& p) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return expect(false, "cannot open %s", path);
  std::vector<uint8_t> b;
  for (int c; (c = std::fgetc(f)) != EOF;) b.push_back(uint8_t(c));
  std::fclose(f);
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return expect(false, "%s is not a BMP file", path);
  const uint32_t pixels = u32(b, 10), header = u32(b, 14);
  const int32_t width = int32_t(u32(b, 18)), height = int32_t(u32(b, 22));
  const int bits = b[28] | b[29] << 8;
  const uint32_t colours = u32(b, 46) ? u32(b, 46) : 256;
  if ((bits != 8 && bits != 24) || width <= 0 || height <= 0 || u32(b, 30) != 0)
    return expect(false, "%s: not an uncompressed 8- or 24-bit bottom-up BMP", path);
  const size_t stride = (size_t(width) * bits / 8 + 3) & ~size_t{3};
  if (pixels + stride * height > b.size()) return expect(false, "%s is cut short", path);
  p.width = width, p.height = height;
  p.rgb.assign(size_t(width) * height, 0);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = &b[pixels + size_t(height - 1 - y) * stride];
    for (int x = 0; x < width; ++x) {
      const uint8_t* bgr = bits == 24 ? row + 3 * x : &b[14 + header + 4 * (row[x] < colours ? row[x] : 0)];
      p.rgb[size_t(y) * width + x] = uint32_t(bgr[2]) << 16 | bgr[1] << 8 | bgr[0];
    }
  }
  return true;
}

// How much of the gauge's pixel `i` (of `own`) the window's pixel `at` (of
// `shown`) covers, in 1 / (own * shown) of the gauge's side: the overlap of
// [at / shown, (at + 1) / shown) and [i / own, (i + 1) / own), times own * shown.
long long overlap(int at, int shown, int i, int own) {
  const long long a = std::max(1LL * at * own, 1LL * i * shown);
  const long long b = std::min(1LL * (at + 1) * own, 1LL * (i + 1) * shown);
  return b > a ? b - a : 0;
}

uint32_t by_area(const Picture& gauge, int x, int w, int y, int h, uint32_t under) {
  long long sum[3] = {}, covered = 0;
  for (int j = 0; j < gauge.height; ++j) {
    const long long down = overlap(y, h, j, gauge.height);
    for (int i = 0; down && i < gauge.width; ++i) {
      const long long across = overlap(x, w, i, gauge.width);
      const uint32_t c = gauge.at(i, j);
      if (!across || !c) continue;
      for (int k = 0; k < 3; ++k) sum[k] += (c >> (16 - 8 * k) & 0xFF) * across * down;
      covered += across * down;
    }
  }
  const long long whole = 1LL * gauge.width * gauge.height;
  uint32_t out = 0;
  for (int k = 0; k < 3; ++k) {
    const long long level = (2 * (sum[k] + (under >> (16 - 8 * k) & 0xFF) * (whole - covered)) + whole) / (2 * whole);
    out |= uint32_t(level) << (16 - 8 * k);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const bool smooth = argc > 1 && !std::strcmp(argv[1], "--smooth");
  argc -= smooth, argv += smooth;
  if (argc < 3 || (argc - 3) % 5 != 0) {
    std::printf("usage: panel_expected [--smooth] PANEL.bmp BACKGROUND.bmp [GAUGE.bmp LEFT TOP WIDTH HEIGHT]...\n");
    return 2;
  }
  Picture drawn, want;
  if (!read_bmp(argv[1], drawn) || !read_bmp(argv[2], want)) return finish();
  for (int i = 3; i < argc; i += 5) {
    Picture gauge;
    if (!read_bmp(argv[i], gauge)) return finish();
    const int left = std::atoi(argv[i + 1]), top = std::atoi(argv[i + 2]);
    const int w = std::atoi(argv[i + 3]), h = std::atoi(argv[i + 4]);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (left + x >= want.width || top + y >= want.height) continue;
        uint32_t& at = want.rgb[size_t(top + y) * want.width + left + x];
        const uint32_t c = smooth ? by_area(gauge, x, w, y, h, at)
                                  : gauge.at((2 * x + 1) * gauge.width / (2 * w), (2 * y + 1) * gauge.height / (2 * h));
        if (c) at = c;
      }
  }
  if (!expect(drawn.width == want.width && drawn.height == want.height, "the window is %d x %d, not %d x %d",
              drawn.width, drawn.height, want.width, want.height))
    return finish();
  int differ = 0;
  for (int y = 0; y < want.height; ++y)
    for (int x = 0; x < want.width; ++x)
      if (drawn.at(x, y) != want.at(x, y) && ++differ <= 5)
        std::printf("  at %d, %d: drawn %06X, expected %06X\n", x, y, drawn.at(x, y), want.at(x, y));
  expect(differ == 0, "%s differs from the pieces put together in %d pixels", argv[1], differ);
  return finish();
}
