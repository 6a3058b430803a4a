// The host variables as a person reads them (the live window's status
// line and title, scenario labels) and the steps its keys take, from the
// host's units: 40,007,000 metres to a meridian, 2^48 to a turn of
// longitude, 16384 to 100 PSI.
#include <cmath>
#include <string>

#include "bench/core/variables.h"
#include "tests/check.h"

int main() {
  const double turn = 281474976710656.0;
  const struct {
    uint32_t token;
    double value;
    const char* reads;
  } cases[] = {
      {71, 0, "0.0'N"},
      {71, 111131, "60.0'N"},  // a degree north, to the metre
      {71, -3 * 40007000.0 / 21600, "3.0'S"},
      {71, -0.04 * 40007000.0 / 21600, "0.0'S"},  // south of the equator, by less than the tenth shown
      {72, 5 * turn / 21600, "5.0'E"},
      {72, turn * 359 / 360, "60.0'W"},
      {72, -5 * turn / 21600, "5.0'W"},
      {72, turn + 5 * turn / 21600, "5.0'E"},
      {86, 90, "hdg 90"},
      {148, 9830.4, "60.0 PSI"},
      {148, 16384, "100.0 PSI"},
      {148, -163.84, "-1.0 PSI"},
      {1, 5, ""},
      {200, 5, ""},
  };
  for (const auto& c : cases) {
    const std::string got = for_people(c.token, c.value);
    expect(got == c.reads, "token %u = %.17g reads \"%s\", not \"%s\"", c.token, c.value, got.c_str(), c.reads);
  }
  const struct {
    uint32_t token;
    double step;
  } steps[] = {{71, 1852.1759259259259}, {72, 13031248921.789629}, {86, 1}, {148, 163.84}, {1, 1}, {200, 1}};
  for (const auto& s : steps)
    expect(std::fabs(person_step(s.token) - s.step) <= 1e-9 * s.step, "a step of token %u is %.17g, not %.17g",
           s.token, person_step(s.token), s.step);
  return finish();
}
