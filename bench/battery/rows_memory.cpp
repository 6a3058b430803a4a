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

// The row's own frames, on a fresh load with the host's values, give the
// median; they and every evaluation the inputs row timed give the worst,
// the frames over the host's period, the stalls; the inputs row's many
// evaluations give the trend.
Found cost_row(ModuleSubject& s, size_t index) {
  Gauge& g = s.gauge(index);
  for (int i = 0; i < 20 && !g.module.faulted; ++i) s.frame(g);  // warm-up: fonts, caches
  const TimedCalls own = time_calls(time_frames([&] { s.frame(g); }, kCostFrames, [&] { return g.module.faulted; }));
  const std::string problem = s.new_problem();
  if (!problem.empty() || !own.count)
    return {Fail, problem.empty() ? "no frame finished" : problem, {{"frames", double(own.count)}}, {}, problem};
  const CostRuling r = rule_cost(own, decode_timed(s.fact(timed_fact(index))), 1);
  char line[200];
  std::snprintf(line, sizeof line, "median frame %.3f ms over %ld frames (update and callbacks), %.1f%% of "
                "the host's %.0f ms frame period", own.median_ms, own.count, 100 * own.median_ms / kHostFramePeriodMs,
                kHostFramePeriodMs);
  return {CheckRow::Result(r.result), r.reasons + line + r.timed, r.figures};
}

}  // namespace

const RowDef kMemoryRow = {"memory", "heap, committed memory, GDI and USER objects, handles over 2000 frames, measured at 9 points", RowOn::Gauge, true, true, memory_row, nullptr};
const RowDef kCostRow = {"cost", "the median, the worst and the trend of its frames and the inputs row's evaluations against the host's 55 ms frame period", RowOn::Gauge, true, false, cost_row, nullptr};
