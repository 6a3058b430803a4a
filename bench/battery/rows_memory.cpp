// The rows about what frames take: memory (measures.h) and cost.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/battery/row.h"
#include "bench/battery/subject.h"

namespace {

constexpr CheckRow::Result Fail = CheckRow::Fail;

// What a pilot does many times in a flight, each measured as frames are:
// clicks of each mouse area, the panel closed and opened (its gauges
// uninstalled and installed again), the module unloaded and loaded again.
constexpr int kClicksMeasured = 512, kInstallsMeasured = 32, kLoadsMeasured = 16;

// A phase of the row: what it did in a few words, the same with why when it
// grew, and what it found.
struct Phase {
  const char* key;   // its figures' first word
  std::string did;   // "32 uninstalls and installs"
  std::string said;  // "uninstalled and installed again, ... (why it matters)"
  FrameGrowth growth;
};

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
  std::string problem = s.new_problem();
  if (!problem.empty()) return {Fail, problem, growth.figures, {}, problem};
  std::vector<Phase> phases;
  auto fault = [&] { return problem = s.new_problem(), !problem.empty(); };
  // Each area clicked at its centre, one click after another. The clicks
  // of the load so far replay a fault or a hang while they are few.
  constexpr int kMostReplayedClicks = 64;
  const std::vector<MouseArea*> areas = s.clickable(g);
  std::string clicked;
  int clicks_done = 0;
  s.notes_inputs();
  for (size_t a = 0; a < areas.size() && !slow; ++a) {
    MouseArea* m = areas[a];
    const int x = m->x + std::max(m->width, 1) / 2 - (m->width > 1 && m->width % 2 == 0),
              y = m->y + std::max(m->height, 1) / 2 - (m->height > 1 && m->height % 2 == 0);
    const std::string one = " click=" + std::to_string(x) + "," + std::to_string(y);
    auto click = [&] {
      if (g.module.faulted) return;  // no more calls: the fault replays as it came
      if (++clicks_done <= kMostReplayedClicks) clicked += one, s.trying(clicked);
      else if (clicks_done == kMostReplayedClicks + 1) s.trying("");  // too many for a replay
      g.click_area(m, x, y), s.host->calls.clear();  // the log of service calls kept no longer
    };
    for (int i = 0; i < 8; ++i) click();  // warm-up, as for frames
    const FrameGrowth clicks = measure_steps(click, kClicksMeasured, "clicks",
                                             "a click", [&] { return g.module.faulted; });
    if (fault())
      return clicks_done <= kMostReplayedClicks
                 ? s.replayed(problem, g, clicked, {})
                 : Found{Fail, problem + " (at click " + std::to_string(clicks_done) + " of the row's, too many to replay)",
                         {}, {}, problem};
    phases.push_back({"clicks", std::to_string(kClicksMeasured) + " clicks of " +
                          (areas.size() == 1 ? std::string("its mouse area") : "each of its " + std::to_string(areas.size()) + " mouse areas"),
                      "clicks of mouse area " + std::to_string(a + 1) + " (" + std::to_string(m->width) + " x " +
                          std::to_string(m->height) + " at " + std::to_string(m->x) + ", " + std::to_string(m->y) +
                          "), at " + std::to_string(x) + ", " + std::to_string(y) + " (its mouse handler keeps what it takes)",
                      clicks});
  }
  // The panel closed and opened again: uninstalled and installed.
  if (!slow) {
    auto reinstall = [&] { g.routine(Routine::Uninstall), g.install(), s.host->calls.clear(); };
    for (int i = 0; i < 2; ++i) reinstall();  // warm-up
    const FrameGrowth installs = measure_steps(reinstall,
                                               kInstallsMeasured, "uninstalls and installs", "an uninstall and install",
                                               [&] { return g.module.faulted; });
    if (fault()) return {Fail, problem + " (uninstalled and installed again)", {}, {}, problem};
    phases.push_back({"installs", std::to_string(kInstallsMeasured) + " uninstalls and installs",
                      "uninstalled and installed again, as a panel closed and opened (gauge_uninstall must give back "
                      "what gauge_install took)",
                      installs});
  }
  // The module unloaded and loaded again, its gauges installed: each load
  // a new instance of a module that must give back all it took.
  if (!slow && s.one_load.empty() && !s.keep_loaded) {
    for (int i = 0; i < 2; ++i) s.close(), s.open(s.moved);  // warm-up
    const FrameGrowth loads = measure_steps(
        [&] { s.close(), s.open(s.moved); }, kLoadsMeasured, "loads and unloads", "a load and unload",
        [&] { return !s.module || s.module->faulted || s.keep_loaded; });
    if (fault()) return {Fail, problem + " (unloaded and loaded again)", {}, {}, problem};
    phases.push_back({"loads", std::to_string(kLoadsMeasured) + " unloads and loads",
                      "unloaded and loaded again, its gauges installed (unloading must give back what loading, "
                      "module_init and gauge_install took)",
                      loads});
  }
  // The row: the frames' findings, then each phase's that grew; every
  // measure that grew named.
  CheckFigures figures = growth.figures;
  int result = growth.result;
  std::vector<std::string> bad, quiet;
  if (growth.result != FrameGrowth::Pass) bad.push_back(growth.found);
  for (const Phase& p : phases) {
    result = std::max<int>(result, p.growth.result);
    if (p.growth.result != FrameGrowth::Pass)
      bad.push_back(p.said + ": " + p.growth.found);
    else if (std::find(quiet.begin(), quiet.end(), p.did) == quiet.end())
      quiet.push_back(p.did);
    for (const auto& [name, value] : p.growth.figures)
      if (name.find("_per_step") != std::string::npos && value)
        figures.push_back({std::string(p.key) + "_" + name, value});
  }
  // A FAIL says what grew, every measure of every step; else the frames'
  // findings and what the other steps kept.
  std::string found = join(bad, "; ", "; ");
  if (result != FrameGrowth::Fail) {
    if (growth.result == FrameGrowth::Pass) found += (found.empty() ? "" : "; ") + growth.found;
    if (!quiet.empty()) found += "; " + join(quiet, ", ", " and ") + ", each measured at 9 points: nothing kept";
  }
  return {CheckRow::Result(result),
          found + (slow ? " (cut short: its frames take longer than the host's frame period)" : ""), figures};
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
  const CostRuling r = rule_cost(own, s.timed(index), 1);
  char line[200];
  std::snprintf(line, sizeof line, "median frame %.3f ms over %ld frames (update and callbacks), %.1f%% of "
                "the host's %.0f ms frame period", own.median_ms, own.count, 100 * own.median_ms / kHostFramePeriodMs,
                kHostFramePeriodMs);
  return {CheckRow::Result(r.result), r.reasons + line + r.timed, r.figures};
}

}  // namespace

const RowDef kMemoryRow = {"memory", "heap, committed memory, GDI and USER objects and handles, over many frames, clicks of each area, installs and loads", RowOn::Gauge, true, true, memory_row, nullptr};
const RowDef kCostRow = {"cost", "the median, the worst and the trend of its frames and the inputs row's evaluations against the host's frame period", RowOn::Gauge, true, false, cost_row, nullptr};
