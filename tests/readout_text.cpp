// The homing readout's one-decimal text, written by the module itself, is
// what the C runtime's "%1.1f" writes for every distance that reaches it:
// the exact binary value of the 32-bit float D rounded to one decimal, an
// exact tie going to the even digit.
//
// Each case calls the built module's readout callback with home at (0, 0)
// and the aircraft due south at a latitude that makes D exactly the float
// under test (the distance is then the latitude difference itself).
//
//   readout_text vaneo2.gau                  floats within 300 units in the
//                                            last place of every k/10 + 0.05
//   readout_text vaneo2.gau all [FROM TO]    every float in [0, 9.95), or
//                                            those whose bits lie in [FROM, TO)
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/core/core.h"
#include "tests/check.h"
#include "tests/loaded_gauge.h"

// The C99 print of the MinGW runtime, not msvcrt's older one: this is the
// print the readout had before it wrote its own text.
static_assert(__USE_MINGW_ANSI_STDIO == 1);

namespace {

constexpr double kMinute = 60 * 30.8695987654321;  // host latitude units per minute of arc
const uint32_t kLast = std::bit_cast<uint32_t>(9.95f) + 1;  // 9.95f < 9.95 is the last one in

struct Readout {
  Gauge& b;
  StringElement* element;
  int mismatches = 0, missed = 0;
  long long compared = 0;

  void check(uint32_t bits) {
    const float d = std::bit_cast<float>(bits);
    // Aircraft due south of home by d minutes of arc; the module rounds
    // lat / 60 / 30.86... to a float, which must give d back.
    double lat = -double(d) * kMinute;
    if (float(lat / 60 / 30.8695987654321) != -d) {
      ++missed;
      return;
    }
    element->sources[0].value = lat;
    element->sources[1].value = 0;
    std::strcpy(element->text, "###");
    const uint32_t arg[2] = {0, 0};
    b.host.call(b.module, "distance_readout", reinterpret_cast<void*>(element->callback), arg, 8, 8);
    char want[32];
    std::snprintf(want, sizeof want, "%1.1f", double(d));
    ++compared;
    if (std::strcmp(element->text, want) != 0 && ++mismatches <= 10)
      expect(false, "D = %.9g (0x%08X): the module wrote \"%.4s\", %%1.1f writes \"%s\"", double(d),
             bits, element->text, want);
  }
};

}  // namespace

int main(int argc, char** argv) {
  Host host;
  host.flags_are_faults = true;  // our gauges leave no exception flag raised
  Gauge* const loaded = loaded_gauge(host, argc >= 2 ? argv[1] : nullptr);
  if (!loaded) return finish();
  Gauge& bench = *loaded;
  ElementHeader* face = bench.header->elements[0];
  auto* element = reinterpret_cast<StringElement*>(face->following_elements[0]);
  if (!expect(element->header.element_type == String && element->text, "the readout is installed"))
    return finish();
  // Homing on, home at (0, 0).
  host.set_variable(Latitude, 0);
  host.set_variable(Longitude, 0);
  bench.click(31, 31);
  Readout r{bench, element};

  const bool all = argc >= 3 && std::strcmp(argv[2], "all") == 0;
  if (all) {
    const uint32_t from = argc >= 4 ? uint32_t(std::strtoul(argv[3], nullptr, 0)) : 0;
    const uint32_t to = argc >= 5 ? std::min(kLast, uint32_t(std::strtoul(argv[4], nullptr, 0)))
                                  : kLast;
    for (uint32_t bits = from; bits < to; ++bits) r.check(bits);
  } else {
    // Around every place the text changes, k/10 + 0.05, and the exact ties
    // (k/4 for odd k: 0.25 gives "0.2", 0.75 gives "0.8") among them.
    for (int k = 0; k < 99; ++k) {
      const uint32_t middle = std::bit_cast<uint32_t>(float(k / 10.0 + 0.05));
      for (uint32_t bits = middle - 300; bits <= middle + 300 && bits < kLast; ++bits) r.check(bits);
    }
    for (int k = 1; k < 40; k += 2) r.check(std::bit_cast<uint32_t>(k / 4.0f));
    for (uint32_t bits = 0; bits < 300; ++bits) r.check(bits);  // zero and the subnormals
    for (uint32_t bits = kLast - 300; bits < kLast; ++bits) r.check(bits);
    std::strcpy(element->text, "###");
    r.check(std::bit_cast<uint32_t>(0.25f));
    expect(std::strcmp(element->text, "0.2") == 0, "0.25 gives \"0.2\" (%s)", element->text);
    r.check(std::bit_cast<uint32_t>(0.75f));
    expect(std::strcmp(element->text, "0.8") == 0, "0.75 gives \"0.8\" (%s)", element->text);
  }
  std::printf("%lld distances compared, %d differ, %d could not be set up\n", r.compared,
              r.mismatches, r.missed);
  expect(r.mismatches == 0, "every text is the C runtime's");
  expect(r.missed == 0, "every float under test was reached");
  for (const std::string& p : host.problems) expect(false, "calling convention: %s", p.c_str());
  return finish();
}
