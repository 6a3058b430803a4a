// Frames as the bench composes them from the built modules: checks that
// would catch a wrong host model or a wrong record.
//
//   picture_test Sumpmeter1.dll vaneo2.gau
#include <cmath>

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
