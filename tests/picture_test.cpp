// Frames as the bench composes them from the built modules: checks that
// would catch a wrong host model or a wrong record.
//
//   picture_test Sumpmeter1.dll vaneo2.gau
#include <algorithm>
#include <cmath>
#include <vector>

#include "bench/core/core.h"
#include "bench/draw/picture.h"
#include "tests/check.h"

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

// Every word on the dial stays readable wherever the needle is: at every
// row of the table and every half PSI from below the scale to beyond it, no
// pixel of a word's box differs from the bare dial.
void lettering_clear(Host& host, Gauge& b, const Image& dial, const NeedleElement& needle) {
  const std::vector<Box> words = lettering(dial);
  expect(words.size() == 8, "the dial shows 8 words in white (0, 20, 40, 60, 80, 100, OIL, PSI), found %d",
         int(words.size()));
  std::vector<double> values;
  for (int row = 0; row < needle.point_count; ++row) values.push_back(needle.point_table[row].value);
  for (double psi = -5; psi <= 115; psi += 0.5) values.push_back(psi * 163.84);
  std::vector<double> first(words.size(), NAN);
  std::vector<int> covered(words.size(), 0);
  for (const double value : values) {
    host.set_variable(LubePressure, value);
    const Image frame = frame_after_update(b);
    for (size_t i = 0; i < words.size(); ++i) {
      int n = 0;
      for (int y = words[i].top; y <= words[i].bottom; ++y)
        for (int x = words[i].left; x <= words[i].right; ++x) n += frame.at(x, y) != dial.at(x, y);
      if (n && std::isnan(first[i])) first[i] = value, covered[i] = n;
    }
  }
  for (size_t i = 0; i < words.size(); ++i)
    expect(std::isnan(first[i]), "the word at x %d..%d, y %d..%d stays clear of the needle (at %g, %.1f PSI, it covers %d pixels)",
           words[i].left, words[i].right, words[i].top, words[i].bottom, first[i], first[i] / 163.84, covered[i]);
}

void oil_pressure(Host& host, const char* path) {
  const LoadResult loaded = host.load(path);
  if (!expect(bool(loaded), "load %s", path)) return;
  Gauge& b = loaded.module->gauge();
  b.routine(Routine::Install);
  Image dial;
  expect(load_bitmap(b.module.handle, 102, dial).empty(), "the dial bitmap loads by its number");
  auto* needle = reinterpret_cast<NeedleElement*>(b.header->elements[0]->following_elements[0]);

  host.set_variable(LubePressure, 9830);  // 60 PSI
  int x = 0, y = 0;
  farthest_change(dial, frame_after_update(b), 50, 50, x, y);
  expect(std::abs(x - 75) <= 1 && std::abs(y - 50) <= 1, "at 60 PSI the tip is at (%d, %d), near (75, 50)", x, y);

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

  lettering_clear(host, b, dial, *needle);
}

bool is_violet(uint32_t c) { return c == 0x4800FF; }

void homing(Host& host, const char* path) {
  const LoadResult loaded = host.load(path);
  if (!expect(bool(loaded), "load %s", path)) return;
  Gauge& b = loaded.module->gauge();
  b.routine(Routine::Install);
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return std::printf("usage: picture_test OIL_MODULE HOMING_MODULE\n"), 2;
  // One host, as in a panel: the gauges of both modules side by side.
  Host host;
  oil_pressure(host, argv[1]);
  homing(host, argv[2]);
  return finish();
}
