#include "bench/battery/fuzz.h"

#include <bit>
#include <cmath>
#include <cstdio>

#include "bench/battery/fpu_states.h"
#include "bench/core/bitmap.h"

std::string exact_number(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

FuzzResult fuzz(Bench& b, const FuzzOptions& o) {
  std::mt19937_64 rng(o.seed);
  FuzzResult out;
  // Clicks land in and around the gauge's background.
  int width = 64, height = 64;
  Image background;
  if (b.header && b.module_record(b.header->elements[0], sizeof(ElementHeader)) &&
      load_bitmap(b.module, b.header->elements[0]->resource_id, background).empty())
    width = background.width, height = background.height;
  auto any_value = [&](uint32_t token) {
    if (rng() & 1) return std::bit_cast<double>(uint64_t(rng()));
    const HostVariableInfo* v = variable_info(token);
    return std::uniform_real_distribution<double>(v ? v->low : -1e6, v ? v->high : 1e6)(rng);
  };
  auto any_control = [&]() -> uint16_t {
    const size_t pick = rng() % (std::size(kHostFpuStates) + 1);
    return pick ? kHostFpuStates[pick - 1].control : 0;  // 0: the bench's own
  };
  auto set_values = [&] {
    std::string args;
    for (uint32_t token : o.tokens) {
      const double v = any_value(token);
      b.set_variable(token, v);
      args += std::string(" ") + (variable_info(token) ? variable_name(token) : std::to_string(token).c_str()) +
              "=" + exact_number(v);
    }
    return args;
  };
  std::vector<std::string> clicks;  // each with the values it was made at
  const DWORD start = GetTickCount();
  while ((!o.cases || out.cases < o.cases) &&
         (o.seconds <= 0 || GetTickCount() - start < DWORD(o.seconds * 1000)) &&
         (o.cases || o.seconds > 0)) {
    const size_t problems = b.problems.size();
    if (rng() % 8 == 0) {
      const std::string values = set_values();
      const int x = int(rng() % uint64_t(width + 16)) - 8, y = int(rng() % uint64_t(height + 16)) - 8;
      b.control_word = any_control();
      if (b.click(x, y)) clicks.push_back(values + " click=" + std::to_string(x) + "," + std::to_string(y));
    }
    const std::string values = set_values();
    b.control_word = any_control();
    if (!b.faulted) b.evaluate();
    b.calls.clear();  // the log of service calls is not needed here
    ++out.cases;
    std::string wrong = b.problems.size() > problems ? b.problems[problems] : "";
    if (wrong.empty() && o.check) wrong = o.check(b);
    if (wrong.empty()) continue;
    if (++out.failures == 1) {
      out.first = wrong;
      // The clicks before (the last few: a gauge's state is mostly its
      // latest click), then the values of the failing evaluation.
      for (size_t i = clicks.size() > 4 ? clicks.size() - 4 : 0; i < clicks.size(); ++i)
        out.replay += clicks[i];
      out.replay += values;
    }
    if (b.faulted) break;
  }
  b.control_word = 0;
  return out;
}
