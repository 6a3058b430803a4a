// The row about the FPU states a host may leave when it calls a gauge:
// fpu (fpu_states.h).
#include <string>
#include <vector>

#include "bench/battery/fpu_states.h"
#include "bench/battery/row.h"
#include "bench/battery/subject.h"

namespace {

constexpr CheckRow::Result Pass = CheckRow::Pass, Warn = CheckRow::Warn, Fail = CheckRow::Fail;

Found fpu_row(ModuleSubject& s, size_t index) {
  Gauge& loaded = s.gauge(index);
  // The control word the entry routine left as Windows loaded it: the
  // bench took its own back, as a host may not.
  if (const std::string entry = s.module->entry_fpu; !entry.empty())
    return s.replayed(entry, loaded, "", {}, "any load shows it");
  const std::vector<uint32_t> tokens = s.variables_read(loaded);
  const FpuComparison c = compare_fpu_states([&]() -> Gauge& { return s.gauge(index); }, tokens,
                                             std::size(kHostFpuStates),
                                             [&](const std::string& args) { s.trying(args); });
  const CheckFigures figures = {{"states", double(std::size(kHostFpuStates))}, {"frames", double(c.frames)}};
  const std::string problem = s.new_problem();
  if (!problem.empty()) return {Fail, problem, figures, {}, problem};
  if (!c.differences.empty())
    return {Warn, c.differences[0] + (c.differences.size() > 1
                                          ? " (and under " + std::to_string(c.differences.size() - 1) + " more states)"
                                          : ""), figures};
  return {Pass, "the same results and texts under " + std::to_string(std::size(kHostFpuStates)) +
                    " host FPU states over " + std::to_string(c.frames) + " frames; every control word given back" +
                    (c.loads_round ? " (this processor rounds x87 loads to the precision control, which an x87 "
                                     "does not: results under 24- and 53-bit precision were checked for faults only)"
                                   : ""), figures};
}

}  // namespace

const RowDef kFpuRow = {"fpu", "every callback under each host FPU state", RowOn::Gauge, true, false, fpu_row, nullptr};
