// Frames as the bench composes them from the built modules: checks that
// would catch a wrong host model or a wrong record.
//
//   picture_test Sumpmeter1.dll vaneo2.gau
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bench/core/core.h"
#include "bench/draw/picture.h"
#include "tests/check.h"
#include "tests/loaded_gauge.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

Image frame_after_update(Gauge& b) {
  b.routine(Routine::Update);
  return compose(b);
}

// The changed pixel farthest from (cx, cy): the needle's tip.
void farthest_change(const Image& before, const Image& after, int cx, int cy, int& fx, int& fy) {
  double best = -1;
  for (int y = 0; y < after.height; ++y)
    for (int x = 0; x < after.width; ++x)
      if (after.at(x, y) != before.at(x, y) && std::hypot(x - cx, y - cy) > best)
        best = std::hypot(x - cx, y - cy), fx = x, fy = y;
}

// The dial's lettering: its pure white pixels inside the marks (which begin
// 37 pixels out), gathered into words of glyphs a column or two apart; each
// word's box, corners included.
struct Box {
  int left, top, right, bottom;
};

std::vector<Box> lettering(const Image& dial) {
  std::vector<Box> words;
  for (int y = 0; y < dial.height; ++y)
    for (int x = 0; x < dial.width; ++x) {
      if (dial.at(x, y) != 0xFFFFFF || std::hypot(x - 50, y - 50) >= 36) continue;
      Box word = {x, y, x, y};
      for (auto w = words.begin(); w != words.end();)
        if (x >= w->left - 2 && x <= w->right + 2 && y >= w->top - 2 && y <= w->bottom + 2) {
          word = {std::min(word.left, w->left), std::min(word.top, w->top), std::max(word.right, w->right),
                  std::max(word.bottom, w->bottom)};
          w = words.erase(w);
        } else {
          ++w;
        }
      words.push_back(word);
    }
  return words;
}

// The numbers stand inside the marks of their pressures: each of the six
// words nearest a long mark's direction (216 + 2.4 x PSI degrees) lies
// within 6 degrees of it, wholly inside the marks' inner ends (37 pixels).
void numbers_inside_marks(const Image& dial) {
  const std::vector<Box> words = lettering(dial);
  expect(words.size() == 8, "the dial shows 8 words in white (0, 20, 40, 60, 80, 100, OIL, PSI), found %d",
         int(words.size()));
  for (int psi = 0; psi <= 100; psi += 20) {
    const double mark = std::fmod(216 + 2.4 * psi, 360);
    double best_off = 360, best_reach = 0;
    for (const Box& w : words) {
      const double cx = (w.left + w.right + 1) / 2.0 - 50.5, cy = (w.top + w.bottom + 1) / 2.0 - 50.5;
      const double off = std::fabs(std::remainder(std::atan2(cy, cx) * 180 / kPi - mark, 360));
      if (off >= best_off) continue;
      best_off = off, best_reach = 0;
      for (const int x : {w.left, w.right + 1})
        for (const int y : {w.top, w.bottom + 1}) best_reach = std::max(best_reach, std::hypot(x - 50.5, y - 50.5));
    }
    expect(best_off <= 6 && best_reach < 37, "\"%d\" stands inside its mark at %.1f deg: %.1f deg off, its box reaching %.1f pixels out",
           psi, mark, best_off, best_reach);
  }
}

// At each row of the table from 0 to 110 PSI the needle's tip, 34 pixels
// from the turning point, stops just short of the row's point at the inner
// end of its mark. The points lie 35.7 to 39.2 pixels out; the host's
// rotation puts the tip's pixel 33 to 35 pixels from the centre, and never
// on or past the point.
void tip_reaches_points(Gauge& b, Host& host, const Image& dial, const NeedleElement& needle) {
  for (int row = 2; row <= 13; ++row) {
    const NeedleMapPoint& p = needle.point_table[row - 1];
    host.set_variable(LubePressure, p.value);
    int x = 0, y = 0;
    farthest_change(dial, frame_after_update(b), 50, 50, x, y);
    const double reach = std::hypot(x - 50, y - 50), gap = std::hypot(p.x - 50.0, p.y - 50.0) - reach;
    expect(reach >= 33 && reach <= 35 && gap >= 0.5 && gap <= 6,
           "row %d: the tip at (%d, %d) reaches %.1f pixels out, %.1f short of the point (%d, %d)", row, x, y,
           reach, gap, int(p.x), int(p.y));
  }
}

void oil_pressure(Host& host, const char* path) {
  Gauge* const loaded = loaded_gauge(host, path);
  if (!loaded) return;
  Gauge& b = *loaded;
  Image dial;
  expect(load_bitmap(b.module.handle, 102, dial).empty(), "the dial bitmap loads by its number");
  auto* needle = reinterpret_cast<NeedleElement*>(b.header->elements[0]->following_elements[0]);

  host.set_variable(LubePressure, 9830);  // 60 PSI
  int x = 0, y = 0;
  farthest_change(dial, frame_after_update(b), 50, 50, x, y);
  expect(std::abs(x - 84) <= 1 && std::abs(y - 50) <= 1, "at 60 PSI the tip is at (%d, %d), near (84, 50)", x, y);

  host.set_variable(LubePressure, 0);
  farthest_change(dial, frame_after_update(b), 50, 50, x, y);
  const double tip = std::atan2(y + 0.5 - 50.5, x + 0.5 - 50.5) * 180 / kPi + 360;
  const double row2 = std::atan2(29 - 50, 21 - 50) * 180 / kPi + 360;
  expect(std::fabs(std::remainder(tip - row2, 360.0)) < 4, "at 0 PSI the tip points at row 2 (%.1f vs %.1f deg)", tip, row2);

  // The host model for values between and beyond the rows.
  auto deg = [&](int row) {
    const NeedleMapPoint& p = needle->point_table[row - 1];
    return std::atan2(p.y - 50.0, p.x - 50.0) * 180 / kPi;
  };
  const struct {
    double value, degrees;
  } cases[] = {{0, deg(2)},      {-50000, deg(2)}, {-1e9, deg(1)},   {16384, deg(12)},
               {18022, deg(13)}, {50000, deg(13)}, {1e9, deg(14)},   {NAN, deg(1)},
               {(16384 + 18022) / 2.0, deg(12) + std::remainder(deg(13) - deg(12), 360) / 2},
               {9830, deg(8)}};
  for (const auto& c : cases)
    expect(std::fabs(std::remainder(needle_degrees(*needle, c.value) - c.degrees, 360.0)) < 1e-9,
           "value %g points at %.2f deg", c.value, c.degrees);

  numbers_inside_marks(dial);
  tip_reaches_points(b, host, dial, *needle);
}

bool is_violet(uint32_t c) { return c == 0x4800FF; }

void homing(Host& host, const char* path) {
  Gauge* const loaded = loaded_gauge(host, path);
  if (!loaded) return;
  Gauge& b = *loaded;
  host.set_variable(Latitude, 111131);  // home 1 degree north
  Image off = frame_after_update(b);
  int violet = 0;
  for (uint32_t c : off.pixels) violet += is_violet(c);
  expect(violet == 0, "with homing off no blue-violet pixel is drawn");

  b.click(31, 31);
  host.set_variable(Latitude, 0);
  host.set_variable(Heading, 0);
  const Image on = frame_after_update(b);
  double sx = 0, sy = 0;
  violet = 0;
  for (int y = 0; y < on.height; ++y)
    for (int x = 0; x < on.width; ++x)
      if (is_violet(on.at(x, y))) sx += x, sy += y, ++violet;
  expect(violet == 13 && sx / violet == 31 && sy / violet >= 6 && sy / violet <= 7,
         "home straight ahead: the dot's centre at (%.1f, %.1f), (31, 6) to (31, 7)", sx / violet,
         sy / violet);
  // The dot's bitmap is a diamond on black: around it, in the box it
  // spans, the face shows through as it does with homing off.
  int left = on.width, top = on.height, right = -1, bottom = -1;
  for (int y = 0; y < on.height; ++y)
    for (int x = 0; x < on.width; ++x)
      if (is_violet(on.at(x, y)))
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
  int through = 0, covered = 0;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x)
      if (!is_violet(on.at(x, y))) (on.at(x, y) == off.at(x, y) && on.at(x, y) != 0 ? through : covered) += 1;
  expect(right - left == 4 && bottom - top == 4 && through == 12 && covered == 0,
         "the dot's 5 x 5 box (%d x %d) shows the face at its 12 black pixels (%d do, %d do not)",
         right - left + 1, bottom - top + 1, through, covered);

  int white = 0, stray = 0;
  for (int y = 0; y < on.height; ++y)
    for (int x = 0; x < on.width; ++x)
      if ((on.at(x, y) & 0xC0C0C0) == 0xC0C0C0 && on.at(x, y) != off.at(x, y)) {
        const bool in_box = x >= 14 && x < 49 && y >= 20 && y < 47;
        in_box ? ++white : ++stray;
      }
  expect(white > 20 && stray == 0, "the readout's white text (%d pixels) lies inside its box (%d outside)",
         white, stray);

  host.calls.clear();
  const bool handled = b.click(70, 70);
  const Image after = frame_after_update(b);
  expect(!handled && after.pixels == on.pixels && host.calls.size() == 7,
         "a click outside the child area calls nothing and changes nothing");
}

// A frame's place on the contact sheet: as drawn while that is at most 256
// pixels a side, else at the largest whole scale that fits, else the mean
// of square blocks; each side of the 256 tried.
void thumbnails() {
  auto pattern = [](int w, int h) {  // red and green step by 60 every pixel, in threes
    Image f(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) f.at(x, y) = uint32_t((x % 3) * 60) << 16 | uint32_t((y % 3) * 60) << 8 | 90;
    return f;
  };
  const struct {
    int width, height, scale, thumb_width, thumb_height;
  } cases[] = {{63, 63, 2, 126, 126},  {101, 101, 32, 202, 202}, {128, 64, 2, 256, 128}, {129, 64, 2, 129, 64},
               {256, 10, 1, 256, 10},   {256, 10, 5, 256, 10},     {257, 10, 1, 129, 5},   {600, 300, 1, 200, 100},
               {600, 300, 32, 200, 100}};
  for (const auto& c : cases) {
    const Image frame = pattern(c.width, c.height), t = thumbnail(frame, c.scale);
    if (!expect(t.width == c.thumb_width && t.height == c.thumb_height, "%d x %d at scale %d: a %d x %d thumbnail, not %d x %d",
                c.width, c.height, c.scale, c.thumb_width, c.thumb_height, t.width, t.height))
      continue;
    bool same = true;
    if (c.thumb_width >= c.width) {  // enlarged: each pixel repeated
      const int k = c.thumb_width / c.width;
      for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x) same = same && t.at(x, y) == frame.at(x / k, y / k);
    } else if (c.width % 3 == 0) {  // blocks of 3 x 3: red 0, 60, 120 and green the same, mean 60 each
      for (uint32_t p : t.pixels) same = same && p == 0x3C3C5A;
    } else {  // 257 wide in blocks of 2: the last column's block is one pixel, x = 256 (red 60)
      same = t.at(128, 0) == (0x3C0000 | 0x1E00 | 90) && t.at(0, 0) == (0x1E0000 | 0x1E00 | 90);
    }
    expect(same, "%d x %d at scale %d: the thumbnail's pixels", c.width, c.height, c.scale);
  }
}

// A BMP is written a row at a time, bottom row first as BMP files keep them,
// each row padded to 4 bytes.
void bmp_file() {
  char dir[MAX_PATH];
  GetTempPathA(sizeof dir, dir);
  const std::string path = std::string(dir) + "picture_test.bmp";
  Image image(3, 2);
  image.at(0, 0) = 0x010203, image.at(1, 0) = 0x040506, image.at(2, 0) = 0x070809;
  image.at(0, 1) = 0x0A0B0C, image.at(1, 1) = 0x0D0E0F, image.at(2, 1) = 0x101112;
  expect(write_image(image, path, 2), "a 3 x 2 picture at scale 2 written as %s", path.c_str());
  FILE* f = std::fopen(path.c_str(), "rb");
  unsigned char bytes[200] = {};
  const size_t size = f ? std::fread(bytes, 1, sizeof bytes, f) : 0;
  if (f) std::fclose(f);
  DeleteFileA(path.c_str());
  // 6 x 4 pixels: rows of 18 bytes padded to 20, after 54 bytes of headers.
  const unsigned char bottom[20] = {0x0C, 0x0B, 0x0A, 0x0C, 0x0B, 0x0A, 0x0F, 0x0E, 0x0D, 0x0F,
                                    0x0E, 0x0D, 0x12, 0x11, 0x10, 0x12, 0x11, 0x10, 0, 0};
  const unsigned char top[20] = {0x03, 0x02, 0x01, 0x03, 0x02, 0x01, 0x06, 0x05, 0x04, 0x06,
                                 0x05, 0x04, 0x09, 0x08, 0x07, 0x09, 0x08, 0x07, 0, 0};
  expect(size == 134 && bytes[0] == 'B' && bytes[1] == 'M' && bytes[2] == 134 && bytes[10] == 54 &&
             bytes[18] == 6 && bytes[22] == 4 && bytes[28] == 24,
         "the BMP's headers: 134 bytes (%zu), 6 x 4 (%d x %d), 24 bits", size, bytes[18], bytes[22]);
  for (int row = 0; row < 4; ++row)
    expect(std::memcmp(bytes + 54 + 20 * row, row < 2 ? bottom : top, 20) == 0, "the BMP's stored row %d", row);
}

// The word on an outlined rectangle is whole: inside at the top where it
// fits (the inside as wide as the word with its margins, and 18 rows high);
// else on a black strip above, or below where there are not 14 rows above.
// Where the word is: the columns and rows its pixels (neither the grey
// ground, nor black, nor the outline's colour on its edge) span.
void labels() {
  constexpr uint32_t kGround = 0x404040, kColour = 0xFFB000;
  const int word = label_width("missing");
  expect(word > 20 && word < 60, "\"missing\" is %d pixels wide with its margins", word);
  const struct {
    const char* what;
    int left, top, width, height;
    int first_row, last_row;  // the rows the word may take
  } cases[] = {
      {"wide enough", 20, 40, word + 4, 32, 42, 55},
      {"a pixel too narrow", 20, 40, word + 3, 32, 26, 39},
      {"32 x 32", 20, 40, 32, 32, 26, 39},
      {"18 rows high", 20, 40, 100, 18, 42, 55},
      {"17 rows high", 20, 40, 100, 17, 26, 39},
      {"14 rows above it", 20, 14, 32, 32, 0, 13},
      {"13 rows above it", 20, 13, 32, 32, 45, 58},
  };
  for (const auto& c : cases) {
    Image image(200, 100);
    std::fill(image.pixels.begin(), image.pixels.end(), kGround);
    outline(image, c.left, c.top, c.left + c.width, c.top + c.height, kColour, "missing");
    int left = 1000, right = -1, top = 1000, bottom = -1;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        const uint32_t p = image.at(x, y);
        const bool edge = x >= c.left && x < c.left + c.width && y >= c.top && y < c.top + c.height &&
                          (x < c.left + 2 || x >= c.left + c.width - 2 || y < c.top + 2 || y >= c.top + c.height - 2);
        if (p == kGround || p == 0 || edge) continue;
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      }
    expect(top >= c.first_row && bottom <= c.last_row && right - left >= word - 12,
           "%s: the word spans rows %d to %d (not within %d to %d) and %d columns (not about %d)", c.what, top,
           bottom, c.first_row, c.last_row, right - left + 1, word - 4);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return std::printf("usage: picture_test OIL_MODULE HOMING_MODULE\n"), 2;
  // One host, as in a panel: the gauges of both modules side by side.
  Host host;
  oil_pressure(host, argv[1]);
  homing(host, argv[2]);
  thumbnails();
  bmp_file();
  labels();
  return finish();
}
