// Any host value, through the shipped modules, by the bench's own fuzz
// battery (the one bench check runs): each of the gauge's own values and
// its neighbours, random bit patterns (NaNs, infinities, subnormals, huge
// values) and random values in the real ranges, random clicks between
// them, under random host FPU control words.
// The battery checks every call for faults, text overruns and the calling
// convention; on top, for our gauges: the oil callback's result is bit for
// bit its input; the readout is 1 to 3 characters; the dot's offsets are
// finite; image_flags changes only in the Hidden bit; every evaluation
// calls all three homing callbacks; no exception flag is left raised. And
// the replay's numbers read back bit for bit.
//
//   fuzz Sumpmeter1.dll vaneo2.gau [CASES]    CASES per gauge, default 20000
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/battery/fuzz.h"
#include "bench/battery/own_values.h"
#include "bench/core/core.h"
#include "tests/check.h"
#include "tests/loaded_gauge.h"

namespace {

long cases = 0, failures = 0;

void run(const char* path, long count, const std::function<std::string(Gauge&)>& check) {
  Host host;
  host.flags_are_faults = true;  // our gauges leave no exception flag raised
  Gauge* const loaded = loaded_gauge(host, path);
  if (!loaded) return;
  Gauge& b = *loaded;
  b.routine(Routine::Update);
  FuzzOptions o;
  o.tokens = b.variables_read();
  o.own = own_values(b, o.tokens).tries;
  o.cases = count;
  o.check = [&](Gauge& g, long) { return check(g); };
  const FuzzResult r = fuzz(b, o);
  cases += r.cases;
  failures += r.failures;
  expect(r.failures == 0, "%s: %ld of %ld cases failed; the first: %s (replay: bench dump %s%s)", path,
         r.failures, r.cases, r.first.c_str(), path, r.replay.c_str());
}

std::string oil(Gauge& b) {
  if (b.readings.size() != 1) return "the needle's callback was not called once";
  uint64_t bits;
  std::memcpy(&bits, &b.host.variables[LubePressure], 8);
  return b.readings[0].call.st0_is(bits) ? "" : "the oil callback changed its value";
}

std::string homing(Gauge& b) {
  if (b.readings.size() != 3) return "an evaluation did not call all three callbacks";
  for (const Reading& r : b.readings) {
    if (r.element->element_type == String && (r.text.size() > 3 || r.text.empty()))
      return "the readout wrote not 1 to 3 characters: \"" + r.text + "\"";
    if (r.element->element_type == Slider && !std::isfinite(r.call.st0_double()))
      return "a dot offset is not finite";
    if (r.element->element_type == Slider && (r.element->image_flags & ~uint32_t(Hidden)) != 0x7)
      return "image_flags changed beyond the Hidden bit";
  }
  return "";
}

// A replay line must give the bench back the very value it tried.
void replay_numbers_exact() {
  for (const double v : {1.0 / 3.0, DBL_MAX, 9830.000000000002}) {
    double back = 0;
    const std::string text = exact_number(v);
    const bool read = parse_number(text, back);
    expect(read && std::memcmp(&back, &v, 8) == 0, "%.17g written as \"%s\" reads back as %.17g", v,
           text.c_str(), back);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return std::fprintf(stderr, "usage: fuzz OIL_MODULE HOMING_MODULE [CASES]\n"), 2;
  char* end = nullptr;
  const long count = argc > 3 ? std::strtol(argv[3], &end, 10) : 20000;
  if (argc > 3 && (*end || count < 1))
    return std::fprintf(stderr, "error: CASES must be a whole number from 1 up, not \"%s\"\n", argv[3]), 2;
  replay_numbers_exact();
  run(argv[1], count, oil);
  run(argv[2], count, homing);
  std::printf("fuzz: %ld cases tried, %ld failed\n", cases, failures);
  return finish();
}
