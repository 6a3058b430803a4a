// The rows about what frames take: memory (measures.h) and cost.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/battery/row.h"
#include "bench/battery/subject.h"

namespace {

constexpr CheckRow::Result Fail = CheckRow::Fail;

// Frames a gauge may take something in: heap, memory, GDI and USER
// objects, handles. A module must not allocate per frame. Measured before
// anything has run the gauge for long: what a leaking gauge takes stays
// taken after it is unloaded, and the fuzzing could have taken all there is.
Found memory_row(ModuleSubject& s, size_t index) {
  Gauge& g = s.gauge(index);
  for (int i = 0; i < 50 && !g.module.faulted; ++i) s.frame(g);  // warm-up: the bench's own first allocations
  // A gauge slower than the host's frame (the cost row's FAIL) is measured
  // over fewer frames, rather than for minutes.
  const double start = now_ms();
  int frames = 0, over = 0;
  bool slow = false;
  const FrameGrowth growth = measure_growth(
      [&] {
        const double before = now_ms();
        s.frame(g);
        ++frames;
        over += now_ms() - before > kHostFramePeriodMs;
      },
      kGrowthFrames, [&] {
        slow = slow || slower_than_host(frames, over, now_ms() - start);
        return g.module.faulted || slow;
      });
  const std::string problem = s.new_problem();
  if (!problem.empty()) return {Fail, problem, growth.figures, {}, problem};
  return {CheckRow::Result(growth.result),
          growth.found + (slow ? " (cut short: its frames take longer than the host's frame period)" : ""),
          growth.figures};
}

Found cost_row(ModuleSubject& s, size_t index) {
  Gauge& g = s.gauge(index);
  for (int i = 0; i < 20 && !g.module.faulted; ++i) s.frame(g);  // warm-up: fonts, caches
  const FrameCost c = measure_cost([&] { s.frame(g); }, kCostFrames, [&] { return g.module.faulted; });
  const std::string problem = s.new_problem();
  if (!problem.empty() || !c.frames)
    return {Fail, problem.empty() ? "no frame finished" : problem, {{"frames", double(c.frames)}}, {}, problem};
  const double median = c.median_ms;
  const CheckFigures figures = {{"median_ms", median}, {"frames", double(c.frames)}};
  char line[200];
  std::snprintf(line, sizeof line, "median frame %.3f ms over %d frames (update and callbacks), %.1f%% of "
                "the host's %.0f ms frame period", median, c.frames, 100 * median / kHostFramePeriodMs,
                kHostFramePeriodMs);
  return {CheckRow::Result(cost_result(median, 1)), line, figures};
}

}  // namespace

const RowDef kMemoryRow = {"memory", "heap, committed memory, GDI and USER objects, handles over 2000 frames, measured at 9 points", RowOn::Gauge, true, true, memory_row, nullptr};
const RowDef kCostRow = {"cost", "the median frame against the host's 55 ms frame period", RowOn::Gauge, true, false, cost_row, nullptr};
