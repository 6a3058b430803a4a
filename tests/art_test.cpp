// The committed bitmaps hold what the gauges' records are made for: the
// needle's turning point and tip, the dial's marks where the point table
// points, the homing face's disc and tick mark, the dot's diamond.
//
//   art_test REPOSITORY
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tests/check.h"

namespace {

// A decoded 8-bit BMP: a 256-entry palette and one palette index per pixel, rows held top first
// whichever order the file used; black means a palette colour of 0, whatever the index.
struct Bitmap {
  int width = 0, height = 0, bits = 0;
  bool bottom_up = false;
  uint32_t palette[256] = {};
  std::vector<uint8_t> index;  // top row first
  uint32_t rgb(int x, int y) const { return palette[index[y * width + x]]; }  // 0xRRGGBB
  bool black(int x, int y) const { return rgb(x, y) == 0; }
};

bool read_bmp(const std::string& path, Bitmap& bm) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  // At most 1 MiB is read; a longer file is cut there and then fails the size check below if its
  // pixels lie past that point.
  std::vector<uint8_t> d(1 << 20);
  d.resize(std::fread(d.data(), 1, d.size(), f));
  std::fclose(f);
  // The 54-byte header and the 1024-byte palette (256 entries of 4 bytes) must be present before
  // any field is read.
  if (d.size() < 54 + 1024 || d[0] != 'B' || d[1] != 'M') return false;
  auto u32 = [&](size_t o) { return uint32_t(d[o] | d[o + 1] << 8 | d[o + 2] << 16 | d[o + 3] << 24); };
  const uint32_t offset = u32(10);
  bm.width = int32_t(u32(18));
  const int32_t h = int32_t(u32(22));
  // A positive height marks rows stored bottom row first; a negative one, top row first.
  bm.bottom_up = h > 0;
  bm.height = h < 0 ? -h : h;
  bm.bits = d[28];
  // Entries are stored blue, green, red, spare; read little-endian with the top byte masked, they
  // become 0xRRGGBB.
  for (int i = 0; i < 256; ++i) bm.palette[i] = u32(54 + 4 * i) & 0xFFFFFF;
  // Each row is padded to a multiple of 4 bytes: 47 pixels give 48, 101 give 104, 5 give 8.
  const int stride = (bm.width + 3) & ~3;
  if (bm.bits != 8 || offset + size_t(stride) * bm.height > d.size()) return false;
  for (int y = 0; y < bm.height; ++y)
    for (int x = 0; x < bm.width; ++x)
      bm.index.push_back(d[offset + size_t(bm.bottom_up ? bm.height - 1 - y : y) * stride + x]);
  return true;
}

void common(const char* name, const Bitmap& bm, int w, int h) {
  expect(bm.width == w && bm.height == h && bm.bits == 8 && bm.bottom_up,
         "%s is %d x %d, 8-bit, bottom-up", name, w, h);
  // Every black() test relies on this entry being black.
  expect(bm.palette[0] == 0, "%s: palette entry 0 is pure black", name);
}

// A round face: black everywhere beyond `outside` pixels from (c, c), and
// nowhere within `inside`.
void round_face(const char* name, const Bitmap& bm, int c, double outside, double inside) {
  bool black_out = true, drawn_in = true;
  for (int y = 0; y < bm.height; ++y)
    for (int x = 0; x < bm.width; ++x) {
      // Distance from each pixel's corner, so the face centre for c = 31 is the corner of pixel
      // (31, 31).
      const double r = std::hypot(x - c, y - c);
      if (r > outside) black_out = black_out && bm.black(x, y);
      if (r <= inside) drawn_in = drawn_in && !bm.black(x, y);
    }
  expect(black_out, "%s is black beyond %.1f pixels from (%d, %d)", name, outside, c, c);
  expect(drawn_in, "%s is never black within %.1f pixels", name, inside);
}

// atan2 with y growing downward gives angles clockwise from straight right: the 0 PSI point (21,
// 29) is (-29, -21) from the centre, 35.9 degrees above the left, so 215.9.
double degrees(double dx, double dy) {
  const double a = std::atan2(dy, dx) * 180 / 3.14159265358979323846;
  return a < 0 ? a + 360 : a;
}

void oil_needle(const Bitmap& bm) {
  common("oil needle", bm, 47, 7);
  std::set<uint32_t> used;
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 47; ++x) used.insert(bm.rgb(x, y));
  // Set equality: all three colours must appear and nothing else.
  expect(used == std::set<uint32_t>{0x000000, 0xFFFFFF, 0xDFDFDF},
         "needle uses black, white and light grey only");
  expect(!bm.black(12, 3) && !bm.black(46, 3), "turning point (12, 3) and tip (46, 3) are drawn");
  expect(bm.black(46, 2) && bm.black(46, 4), "the tip is one pixel");
  // Each column's thickness: its drawn pixels, which must be one run
  // centred on row 3.
  int thickness[47];
  bool centred = true;
  for (int x = 0; x < 47; ++x) {
    int n = 0;
    for (int y = 0; y < 7; ++y) n += !bm.black(x, y);
    thickness[x] = n;
    // A column of n drawn pixels must cover rows 3 - n/2 to 3 + n/2; n = 5 gives rows 1 to 5, and
    // any even n can never match.
    const int h = n / 2;
    for (int y = 0; y < 7; ++y) centred = centred && (bm.black(x, y) == (n == 0 || y < 3 - h || y > 3 + h));
  }
  expect(centred, "every column is one run of pixels centred on row 3");
  bool blunt = true, narrowing = true;
  std::set<int> steps;
  for (int x = 0; x <= 26; ++x) blunt = blunt && thickness[x] == 7;
  for (int x = 1; x < 47; ++x) narrowing = narrowing && thickness[x] <= thickness[x - 1];
  for (int x = 0; x < 47; ++x) steps.insert(thickness[x]);
  expect(blunt, "the needle is 7 pixels thick from its blunt end to x = 26");
  expect(thickness[30] < 7, "it is narrower than 7 pixels by x = 30 (%d)", thickness[30]);
  // Thickness may only fall from base to tip, and every one of 7, 5, 3 and 1 must occur.
  expect(narrowing && steps == std::set<int>{1, 3, 5, 7}, "it narrows toward the tip in steps of 7, 5, 3 and 1 pixels");
}

// The direction of a mark: the centroid of mark-coloured pixels (white or
// red) between radius 40 and 44 within 5 degrees of where it should be.
void oil_dial(const Bitmap& bm) {
  common("oil dial", bm, 101, 101);
  round_face("the oil dial", bm, 50, 45.5, 44);
  // Every other row of the needle's point table: 0, 20, ..., 100 PSI.
  const int points[6][2] = {{21, 29}, {46, 14}, {74, 22}, {86, 50}, {74, 77}, {46, 89}};
  for (int i = 0; i < 6; ++i) {
    const double want = degrees(points[i][0] - 50, points[i][1] - 50);
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < 101; ++y)
      for (int x = 0; x < 101; ++x) {
        const double dx = x + 0.5 - 50.5, dy = y + 0.5 - 50.5, r = std::hypot(dx, dy);
        // remainder folds the difference into -180 to 180, so 359 against 1 degree counts as 2
        // degrees off.
        const double off = std::fabs(std::remainder(degrees(dx, dy) - want, 360.0));
        const uint32_t c = bm.rgb(x, y);
        const int red = c >> 16, green = (c >> 8) & 255, blue = c & 255;
        const bool white = red > 150 && green > 150 && blue > 150;
        const bool redmark = red > 150 && green < 90 && blue < 90;
        if (r >= 40 && r <= 44 && off <= 5 && (white || redmark)) sx += dx, sy += dy, ++n;
      }
    // The direction of the summed offsets, so marks are weighed by pixel count, not by radius.
    const double got = degrees(sx, sy);
    expect(n > 0 && std::fabs(std::remainder(got - want, 360.0)) <= 1.5,
           "the %d PSI mark lies at %.1f deg, within 1.5 deg of the table's %.1f deg", i * 20,
           got, want);
  }
}

void homing_face(const Bitmap& bm) {
  common("homing face", bm, 63, 63);
  // The 0.1-pixel band between 31.6 and 31.7 may be either black or drawn.
  round_face("the homing face", bm, 31, 31.7, 31.6);
  bool tick = true;
  for (int y = 9; y <= 13; ++y) tick = tick && bm.rgb(31, y) == 0xACB0AD;
  expect(tick, "the tick mark fills column 31, rows 9 to 13, in (172, 176, 173)");
  for (int y : {8, 14}) {
    const uint32_t c = bm.rgb(31, y);
    // Compared by red channel alone, against the tick's 172.
    expect(c != 0 && (c >> 16) < 172, "the tick's end in row %d is dimmer", y);
  }
}

void homing_dot(const Bitmap& bm) {
  common("homing dot", bm, 5, 5);
  int violet = 0, black = 0;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      // Pixels within 2 steps across plus down of the centre: 1 + 3 + 5 + 3 + 1 = 13 of 25; the
      // other 12 must be black.
      const bool in = std::abs(x - 2) + std::abs(y - 2) <= 2;
      violet += in && bm.rgb(x, y) == 0x4800FF;
      black += !in && bm.black(x, y);
    }
  expect(violet == 13 && black == 12, "the dot is a 13-pixel blue-violet diamond on black");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return std::printf("usage: art_test REPOSITORY\n"), 2;
  const std::string root = argv[1];
  const struct {
    const char* file;
    void (*check)(const Bitmap&);
  } pictures[] = {{"/oil_pressure/needle.bmp", oil_needle},
                  {"/oil_pressure/dial.bmp", oil_dial},
                  {"/homing/face.bmp", homing_face},
                  {"/homing/dot.bmp", homing_dot}};
  for (const auto& p : pictures) {
    Bitmap bm;
    // A file that does not read counts as one failure and is not checked further; root must have
    // no trailing slash.
    if (expect(read_bmp(root + p.file, bm), "%s reads as an 8-bit BMP", p.file)) p.check(bm);
  }
  // Returns 1 if any check failed.
  return finish();
}
