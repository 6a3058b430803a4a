// The values the inputs row tries first, read from each module that hides
// a fault at one value of its own: the value that faults must be among
// them, whichever faulting value a machine's check happens to meet first
// (under some host FPU states a neighbour faults as well).
//   own_values_test AT_CONSTANT BESIDE_CONSTANT AT_TABLE_VALUE AT_CONVERTED_CONSTANT AT_WHOLE_NUMBER
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "bench/battery/own_values.h"
#include "tests/loaded_gauge.h"

namespace {

// Each module's variable, and host values that must be tried.
struct Case {
  const char* what;
  uint32_t token;
  std::vector<double> wanted;
};

}  // namespace

int main(int argc, char** argv) {
  const Case cases[] = {
      {"a constant of the code", LubePressure, {12345.678}},
      // 9000.5 + 2^-39: the next double above the code's limit.
      {"the double just above a limit", LubePressure, {9000.5000000000018}},
      // Every row of its needle table: 0, 40 and 100 PSI.
      {"a needle table's rows", LubePressure, {0, 6553.6, 16384}},
      // 40 PSI in the host's units, and the factor taken the other way.
      {"a constant in PSI", LubePressure, {6553.6000000000004, 0.244140625}},
      // 1234567 on 2^32 a turn, in the host's 2^48.
      {"a whole number compared", Longitude, {80908582912.0}},
  };
  if (argc != 1 + int(std::size(cases))) {
    std::printf("usage: own_values_test MODULE x %d\n", int(std::size(cases)));
    return 2;
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    Host host;
    Gauge* g = loaded_gauge(host, argv[i + 1]);
    if (!g) continue;
    const OwnValues own = own_values(*g, {cases[i].token});
    const auto found = own.tries.find(cases[i].token);
    for (double v : cases[i].wanted) {
      const bool tried = found != own.tries.end() &&
                         std::find(found->second.begin(), found->second.end(), v) != found->second.end();
      expect(tried, "%s (%s): %.17g is not among the %zu values tried", cases[i].what, argv[i + 1], v,
             found == own.tries.end() ? size_t(0) : found->second.size());
    }
  }
  return finish();
}
