// The rows of a panel window: panel (the panel.cfg and the window it lays
// out, said first), then, every gauge installed in one host, starting from
// the variables given:
//
//   inputs   each gauge fuzzed in turn for its share of --seconds (said),
//            every other gauge updated after each evaluation with the same
//            values
//   clicks   a click at the centre of every gauge's rectangle, through the
//            window, reaches that gauge; a frame after each
//   memory   the whole window's frames must not take heap, memory, GDI or
//            USER objects or handles (measures.h), over as many gauge
//            updates as a module's row makes; what is kept at once is
//            allowed for each gauge (the bound said)
//   cost     the median frame of the whole window (every gauge updated and
//            drawn, the window composed), the worst and the trend of those
//            and the inputs row's evaluations, against the host's 55 ms;
//            the median's WARN follows the gauges (the bound said)
//
// A fault is said with the gauge whose call met it, which need not be the
// gauge the row was busy with (a frame after a click updates them all).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/battery/fuzz.h"
#include "bench/battery/row.h"
#include "bench/battery/window.h"

bool WindowSubject::open(std::string& fatal) {
  close();
  auto p = std::make_unique<panel::Panel>();
  p->host.timeout_ms = runner.settings.timeout_ms;
  if (!p->open(cfg, window, gauges_dir, fatal)) return false;
  // Where each call is made, for a worker started anew if one hangs.
  p->hung = hangs;
  p->entering = [this](const std::string& place) { trying(place); };
  p->load();
  if (set_variables && !set_variables(p->host)) return false;
  p->frame();  // places every gauge
  p->entering = nullptr;  // the rows say what they try
  panel = std::move(p);
  return true;
}

void WindowSubject::close() {
  if (panel) panel->entering = [this](const std::string& place) { trying(place); };
  panel.reset();
}

std::vector<panel::Slot*> WindowSubject::drawn() {
  std::vector<panel::Slot*> out;
  for (panel::Slot& s : panel->slots)
    if (s.gauge && !s.first_line) out.push_back(&s);
  return out;
}

WindowSubject::Mark WindowSubject::mark() const {
  Mark m{panel->host.problems.size(), {}};
  for (const panel::Slot& s : panel->slots) m.faults.push_back(s.faults.size());
  return m;
}

std::string WindowSubject::fault_since(const Mark& at) const {
  // The panel gives each gauge the faults met in its own calls: the first
  // new fault is said with the gauge that holds it.
  const std::vector<std::string>& problems = panel->host.problems;
  for (size_t i = at.problems; i < problems.size(); ++i)
    for (size_t k = 0; k < panel->slots.size() && k < at.faults.size(); ++k) {
      const panel::Slot& s = panel->slots[k];
      if (std::find(s.faults.begin() + long(at.faults[k]), s.faults.end(), problems[i]) != s.faults.end())
        return s.label() + ": " + problems[i];
    }
  return problems.size() > at.problems ? problems[at.problems] : "";
}

void WindowSubject::at_given() {
  Host& h = panel->host;
  for (double& v : h.variables) v = 0;
  h.control_word = 0;
  if (set_variables) set_variables(h);  // read once already, so sound
}

std::string WindowSubject::gauge_names() {
  std::vector<std::string> names;
  for (panel::Slot* s : drawn()) names.push_back(s->line.module + "!" + s->line.gauge);
  return join(names, ", ", " and ");
}

namespace {

constexpr CheckRow::Result Pass = CheckRow::Pass, Fail = CheckRow::Fail;

// Every problem of the window, one a line, in line order.
Found panel_row(WindowSubject& w) {
  panel::Panel& p = *w.panel;
  const Image& shown = p.frame();
  const std::vector<panel::Slot>& s = p.slots;
  std::vector<std::pair<int, std::string>> wrong;
  for (const std::string& e : p.errors())  // "panel.cfg:7: ..."
    wrong.emplace_back(std::atoi(e.c_str() + std::min(e.size(), w.cfg.size() + 1)), e);
  auto where = [&](const panel::Slot& slot) { return w.cfg + ":" + std::to_string(slot.line.line) + ": "; };
  std::string hang;  // the first call left out, as the fault of the row
  for (const panel::Slot& slot : s)
    if (slot.left_out) {
      hang = hang.empty() ? slot.faults.front() : hang;
      wrong.emplace_back(slot.line.line, where(slot) + slot.line.key + " (" + slot.line.module + "!" + slot.line.gauge +
                                             "): " + slot.faults.front() + "; it is left out of the window");
    }
  for (size_t i = 0; i < s.size(); ++i)
    for (size_t j = i + 1; j < s.size(); ++j)
      if (s[i].left < s[j].right && s[j].left < s[i].right && s[i].top < s[j].bottom && s[j].top < s[i].bottom)
        wrong.emplace_back(s[j].line.line, where(s[j]) + s[j].line.key + " overlaps " + s[i].line.key + " of line " +
                                               std::to_string(s[i].line.line));
  if (!wrong.empty()) {
    std::stable_sort(wrong.begin(), wrong.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> lines;
    for (auto& [line, text] : wrong) lines.push_back(std::move(text));
    return {Fail, join(lines, "\n", "\n"), {}, {}, hang};
  }
  return {Pass, std::to_string(s.size()) + " gauge lines from " + std::to_string(p.modules.size()) +
                    " modules, every one found, inside the " + std::to_string(shown.width) + " x " +
                    std::to_string(shown.height) + " window, none overlapping"};
}

Found inputs_row(WindowSubject& w) {
  panel::Panel& p = *w.panel;
  const std::vector<panel::Slot*> slots = w.drawn();
  long cases = 0;
  double each_s = 0;  // the time each gauge was fuzzed for
  TimedCalls timed;  // every evaluation, for the cost row
  for (panel::Slot* slot : slots) {
    Gauge& g = *slot->gauge;
    FuzzOptions o;
    o.tokens = p.variables();
    // The window's row takes --seconds in all, each gauge its share: a
    // panel of many gauges is not checked for many times as long.
    o.seconds = double(w.runner.settings.seconds) / double(slots.size());
    o.trying = [&](const std::string& args) { w.trying(slot->label() + " fuzzed, after:" + args); };
    const size_t before = p.host.problems.size();
    const panel::Slot* updated = nullptr;  // another gauge, whose update met the fault
    o.check = [&](Gauge&, long) -> std::string {
      for (panel::Slot* other : slots)
        if (other != slot && !other->gauge->module.faulted) {
          const size_t at = p.host.problems.size();
          w.trying(other->label() + " updated while " + slot->label() + " was fuzzed");
          other->gauge->routine(Routine::Update);
          if (p.host.problems.size() > at) return updated = other, p.host.problems[at];
        }
      return "";
    };
    each_s = o.seconds;
    const FuzzResult r = fuzz(g, o);
    cases += r.cases;
    const TimedCalls these = time_calls(r.timed, size_t(r.own_tried));
    timed = timed.count ? together(timed, these) : these;
    w.runner.notes().keep_timed(kWindowGauges, timed);
    if (r.failures || p.host.problems.size() > before) {
      // The gauge whose call met it, as the other rows name it.
      const std::string fault =
          (updated ? updated : slot)->label() + ": " + (r.first.empty() ? p.host.problems[before] : r.first);
      return {Fail, fault + "; " + (updated ? "updated while " + slot->label() + " was fuzzed" : "fuzzed") +
                        ", after:" + r.replay, {}, {}, fault};
    }
  }
  char each[80];
  std::snprintf(each, sizeof each, " in turn, each for %.3g s of --seconds %.3g,", each_s, w.runner.settings.seconds);
  return {Pass, std::to_string(cases) + " evaluations of " + std::to_string(slots.size()) + " gauges" + each +
                    " with random values of every variable the window reads, every other gauge updated after each: "
                    "no fault, every text in its buffer",
          {{"evaluations", double(cases)}, {"seconds_each", each_s}}};
}

Found clicks_row(WindowSubject& w) {
  panel::Panel& p = *w.panel;
  w.at_given();
  int clicks = 0;
  for (panel::Slot* slot : w.drawn()) {
    const int x = (slot->left + slot->right - 1) / 2, y = (slot->top + slot->bottom - 1) / 2;
    const WindowSubject::Mark before = w.mark();
    const std::string at = "a click at " + std::to_string(x) + ", " + std::to_string(y) + ", the centre of " +
                           slot->label();
    w.trying(at);
    const std::string did = p.click(x, y);
    p.frame();
    ++clicks;
    if (did.rfind(slot->label(), 0) != 0) return {Fail, at + ", went to " + did};
    if (const std::string fault = w.fault_since(before); !fault.empty())
      return {Fail, fault + " (" + at + ", then a frame)", {}, {}, fault};
  }
  return {Pass, std::to_string(clicks) + " clicks, one at the centre of each gauge: each reached its gauge, a frame "
                "after each", {{"clicks", double(clicks)}}};
}

// As many frames as make the gauge updates a module's row makes, so that a
// large window does not take many times as long as one gauge.
int window_frames(int most, size_t gauges) { return std::max(16, most / int(std::max<size_t>(1, gauges))); }
constexpr int kWindowGrowthFrames = 400;

Found memory_row(WindowSubject& w) {
  panel::Panel& p = *w.panel;
  const WindowSubject::Mark before = w.mark();
  const std::vector<panel::Slot*> slots = w.drawn();
  const size_t gauges = slots.size();
  w.at_given();
  w.trying("the whole window's frames, measuring memory");
  for (int i = 0; i < 100; ++i) p.frame();  // warm-up: the bench's own buffers and caches
  // At least 400 frames, 50 between measurements: over fewer, a heap's
  // one-time growths, 64 KiB at a time, fell at some measurements and
  // looked like a slow leak.
  const FrameGrowth g = measure_growth([&] { p.frame(); }, std::max(kWindowGrowthFrames, window_frames(kGrowthFrames, gauges)),
                                       {}, int(gauges));
  if (const std::string fault = w.fault_since(before); !fault.empty()) return {Fail, fault, g.figures, {}, fault};
  CheckFigures figures = g.figures;
  figures.push_back({"gauges", double(gauges)});
  std::string found = "the whole window, " + std::to_string(gauges) + " gauges (" +
                      std::to_string(long(g.kept_bytes)) +
                      " bytes or more taken and kept FAIL: 16 KiB, and 8 bytes a frame, for each gauge): " + g.found;
  if (g.result == FrameGrowth::Pass) return {Pass, found + "; the gauges: " + w.gauge_names(), figures};
  // Which gauges take it: each updated alone as many times as a module's
  // row updates one, each named whose updates grow.
  std::vector<std::string> takers;
  for (panel::Slot* slot : slots) {
    w.trying("the whole window's frames, measuring memory: " + slot->label() + " updated alone");
    Gauge& gauge = *slot->gauge;
    for (int i = 0; i < 50 && !gauge.module.faulted; ++i) gauge.routine(Routine::Update);
    const FrameGrowth alone = measure_growth([&] { gauge.routine(Routine::Update), p.host.calls.clear(); },
                                             kGrowthFrames, [&] { return gauge.module.faulted; });
    if (alone.result != FrameGrowth::Pass) takers.push_back(slot->label());
  }
  if (const std::string fault = w.fault_since(before); !fault.empty()) return {Fail, fault, g.figures, {}, fault};
  found += takers.empty() ? "; no gauge updated alone grew: it grows as the window is drawn"
                          : "; updated alone, " + join(takers, ", ", " and ") + (takers.size() == 1 ? " grows" : " grow");
  // A rise now and then, or much taken at once and kept (the heap's or a
  // bitmap's next 64 KiB), that no gauge shows alone is the host's drawing
  // of the window, not a gauge's: said, not counted. A rise at every
  // measurement still FAILs.
  if (takers.empty() && g.steady.empty()) return {Pass, found + ", not counted", figures};
  return {CheckRow::Result(g.result), found, figures};
}

// As a module's cost row: the median of the whole window's frames; the
// worst, the frames over the host's period, the stalls and the trend of
// those and every evaluation of the inputs row.
Found cost_row(WindowSubject& w) {
  panel::Panel& p = *w.panel;
  const size_t gauges = w.drawn().size();
  const WindowSubject::Mark before = w.mark();
  w.at_given();
  w.trying("the whole window's frames, timed");
  for (int i = 0; i < 5; ++i) p.frame();  // warm-up
  const TimedCalls own = time_calls(time_frames([&] { p.frame(); }, window_frames(kCostFrames, gauges)));
  CostRuling r = rule_cost(own, w.runner.notes().timed(kWindowGauges), int(gauges));
  r.figures.push_back({"gauges", double(gauges)});
  if (const std::string fault = w.fault_since(before); !fault.empty()) return {Fail, fault, r.figures, {}, fault};
  char line[300];
  std::snprintf(line, sizeof line, "median frame of the whole window %.3f ms over %ld frames of %d gauges (every "
                "gauge updated and drawn, the window composed), %.1f%% of the host's %.0f ms frame period (WARN "
                "over %.1f ms: a tenth of it a gauge, at most half)", own.median_ms, own.count, int(gauges),
                100 * own.median_ms / kHostFramePeriodMs, kHostFramePeriodMs, r.warn_ms);
  return {CheckRow::Result(r.result), r.reasons + line + r.timed, r.figures};
}

}  // namespace

const RowDef kPanelRow = {"panel", "every line read; every module and gauge found; every gauge inside the window; "
                          "none overlapping", RowOn::Panel, false, false, nullptr, panel_row};
// Said by the panel's check itself, only when a step of its own does not
// end: a module's check, run as a program of its own, and the window
// opened again for its rows.
const RowDef kModuleRow = {"module", "each module's own check, a program of its own, reaches its verdict",
                           RowOn::Step, false, false, nullptr, nullptr};
const RowDef kWindowRow = {"window", "the window opens again for its own rows, its modules loaded and its gauges "
                           "installed", RowOn::Step, false, false, nullptr, nullptr};
const RowDef kWindowInputsRow = {"inputs", "each gauge fuzzed in turn for its share of --seconds, the others updated after each evaluation",
                                 RowOn::Window, true, false, nullptr, inputs_row};
const RowDef kWindowClicksRow = {"clicks", "a click at the centre of each gauge reaches that gauge", RowOn::Window,
                                 true, false, nullptr, clicks_row};
const RowDef kWindowMemoryRow = {"memory", "the whole window's frames take nothing they do not give back",
                                 RowOn::Window, true, false, nullptr, memory_row};
const RowDef kWindowCostRow = {"cost", "the median, the worst and the trend of the whole window's frames and the "
                               "inputs row's evaluations against the host's frame period",
                               RowOn::Window, true, false, nullptr, cost_row};
