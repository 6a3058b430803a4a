// Any host value, through the shipped modules: random bit patterns (NaNs,
// infinities, subnormals, huge values) and random values in the real
// ranges, random clicks between them, under random host FPU control words.
// Checked on every call: text inside its buffer, at most three characters
// and terminated; the dot's offsets finite; image_flags changed only in the
// Hidden bit; the oil callback's result bit for bit its input; the calling
// convention, the control word and the exception flags (by the bench).
//
//   fuzz Sumpmeter1.dll vaneo2.gau [CASES]    CASES per callback, default 20000
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "bench/core/host.h"
#include "tests/check.h"

namespace {

std::mt19937_64 rng(1997);

double any_double(double lo, double hi) {
  if (rng() & 1) return std::bit_cast<double>(uint64_t(rng()));
  return std::uniform_real_distribution<double>(lo, hi)(rng);
}

uint16_t any_control() {
  static const uint16_t words[] = {0, 0x037F, 0x007F, 0x027F, 0x0F7F, 0x0C72, 0x0372, 0x0072};
  return words[rng() % 8];
}

long failures = 0, cases = 0;
void fail(const char* what, unsigned long long detail) {
  if (++failures <= 10) expect(false, "%s (0x%016llX)", what, detail);
}

void fuzz_oil(const char* path, long count) {
  Bench b;
  b.flags_are_faults = true;  // our gauges leave no exception flag raised
  if (!expect(b.load(path), "load %s", path)) return;
  b.routine(1, 0);
  auto* needle = reinterpret_cast<NeedleElement*>(b.header->elements[0]->following_elements[0]);
  const uint32_t arg = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&needle->source));
  for (long i = 0; i < count; ++i, ++cases) {
    const uint64_t bits = std::bit_cast<uint64_t>(any_double(-40000, 40000));
    std::memcpy(&needle->source.value, &bits, 8);
    b.control_word = any_control();
    const BenchCall c = b.call_checked("oil_needle_callback", reinterpret_cast<void*>(needle->callback),
                                       &arg, 4, 4);
    if (!c.st0_is(bits)) fail("the oil callback changed its value", bits);
  }
  for (const std::string& p : b.problems) fail(p.c_str(), 0);
}

void fuzz_homing(const char* path, long count) {
  Bench b;
  b.flags_are_faults = true;  // our gauges leave no exception flag raised
  if (!expect(b.load(path), "load %s", path)) return;
  b.routine(1, 0);
  const double turn = 281474976710656.0, pole = 90 * 111130.56;
  for (long i = 0; i < count; ++i, cases += 3) {
    if (rng() % 8 == 0) {  // a click somewhere in or around the gauge
      b.set_variable(Latitude, any_double(-pole, pole));
      b.set_variable(Longitude, any_double(0, turn));
      b.control_word = any_control();
      b.click(int(rng() % 80) - 8, int(rng() % 80) - 8);
    }
    b.set_variable(Latitude, any_double(-pole, pole));
    b.set_variable(Longitude, any_double(0, turn));
    b.set_variable(Heading, any_double(-720, 720));
    b.control_word = any_control();
    b.evaluate();
    b.calls.clear();  // the log of service calls is not needed here
    for (const Reading& r : b.readings) {
      if (r.element->element_type == String && (r.overflow || r.text.size() > 3 || r.text.empty()))
        fail("the readout wrote outside its buffer or not 1 to 3 characters", r.text.size());
      if (r.element->element_type == Slider && !std::isfinite(r.call.st0_double()))
        fail("a dot offset is not finite", std::bit_cast<uint64_t>(r.call.st0_double()));
      if (r.element->element_type == Slider && (r.element->image_flags & ~uint32_t(Hidden)) != 0x7)
        fail("image_flags changed beyond the Hidden bit", r.element->image_flags);
    }
    if (b.readings.size() != 3) fail("an evaluation did not call all three callbacks", b.readings.size());
    if (!b.problems.empty()) {
      fail(b.problems[0].c_str(), b.problems.size());
      b.problems.clear();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return std::printf("usage: fuzz OIL_MODULE HOMING_MODULE [CASES]\n"), 2;
  const long count = argc > 3 ? std::atol(argv[3]) : 20000;
  fuzz_oil(argv[1], count);
  fuzz_homing(argv[2], count);
  std::printf("fuzz: %ld cases tried, %ld failed\n", cases, failures);
  expect(failures == 0, "every fuzz case held");
  return finish();
}
