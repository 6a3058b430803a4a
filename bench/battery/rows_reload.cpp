// The rows about a module's life in a panel: reload (uninstalled and
// installed again, unloaded and loaded again) and together (a module's
// gauges all at once).
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "bench/battery/row.h"
#include "bench/battery/subject.h"

namespace {

constexpr CheckRow::Result Pass = CheckRow::Pass, Warn = CheckRow::Warn, Fail = CheckRow::Fail;

Found reload_row(ModuleSubject& s, size_t index) {
  Gauge& g = s.gauge(index);
  s.frame(g);
  const size_t callbacks = g.readings.size();
  g.routine(Routine::Uninstall);  // the panel closed
  g.install();  // and opened again
  s.frame(g);
  std::string fault = s.new_problem(), problem = fault;
  if (problem.empty() && g.readings.size() != callbacks)
    problem = "after uninstall and install the update called " + std::to_string(g.readings.size()) +
              " callbacks, not " + std::to_string(callbacks);
  if (!problem.empty()) return {Fail, problem + " (uninstalled and installed again)", {}, {}, fault};
  s.close();  // FreeLibrary
  const LoadResult again_loaded = s.open(false);
  if (!again_loaded) return {Fail, "loaded a second time: " + again_loaded.error};
  Gauge& again = s.gauge(index);
  s.frame(again);
  fault = problem = s.new_problem();
  if (problem.empty() && again.readings.size() != callbacks)
    problem = "loaded again, the update called " + std::to_string(again.readings.size()) + " callbacks, not " +
              std::to_string(callbacks);
  if (!problem.empty()) return {Fail, problem + " (unloaded and loaded again)", {}, {}, fault};
  return {Pass, "uninstalled and installed again, unloaded and loaded again: it still evaluates"};
}


// What a gauge's callbacks gave in the latest update, a line each.
std::string results_of(Gauge& g) {
  std::string out;
  for (const Reading& r : g.readings) {
    char value[64];
    std::snprintf(value, sizeof value, " returned %.17g", r.call.st0_double());
    out += g.element_label(r.element) + (r.axis == 1 ? " y" : "") + (r.call.faulted ? " faulted" : value) +
           (r.element->element_type == String ? " wrote \"" + r.text + "\"" : "") + "\n";
  }
  return out;
}
int text_index(const Gauge& g, uint32_t w) {
  for (int i = 0; i < Gauge::kTexts; ++i)
    if (g.text_buffers[i] && w == uint32_t(reinterpret_cast<uintptr_t>(g.text_buffers[i]))) return i;
  return -1;
}
// A gauge's records, a line each: the header and every element, as
// words, those that point into the module or at the host's records for
// the gauge as offsets, so that two loads of the module compare.
std::string records_of(Gauge& g) {
  const uintptr_t base = reinterpret_cast<uintptr_t>(g.module.handle);
  const uintptr_t images = reinterpret_cast<uintptr_t>(g.host_images);
  auto words = [&](const void* p, size_t size) {
    std::string out;
    for (size_t i = 0; i + 4 <= size; i += 4) {
      uint32_t w;
      std::memcpy(&w, static_cast<const char*>(p) + i, 4);
      char s[24];
      if (g.module.in_module(reinterpret_cast<void*>(uintptr_t(w)), 1))
        std::snprintf(s, sizeof s, " module+%X", unsigned(w - base));
      else if (w - images < sizeof g.host_images)
        std::snprintf(s, sizeof s, " image+%X", unsigned(w - images));
      else if (int t = text_index(g, w); t >= 0)
        std::snprintf(s, sizeof s, " text%d", t);
      else
        std::snprintf(s, sizeof s, " %08X", w);
      out += s;
    }
    return out;
  };
  std::string out = "its GaugeHeader:" + words(g.header, sizeof *g.header) + "\n";
  for (ElementHeader* e : g.elements())
    out += "the record of its " + g.element_label(e) + ":" + words(e, Gauge::element_size(e->element_type)) + "\n";
  return out;
}
// The first line that differs: a record's first word that differs and
// where it lies, or a result, as "<what> <was> <when>, <now> <when>".
std::string first_difference(const std::string& was, const std::string& now, const std::string& was_when,
                                    const std::string& now_when) {
  std::istringstream a_lines(was), b_lines(now);
  std::string a, b;
  while (std::getline(a_lines, a) && std::getline(b_lines, b) && a == b) {}
  const size_t colon = a.find(':');
  if (colon != std::string::npos && b.compare(0, colon + 1, a, 0, colon + 1) == 0) {
    std::istringstream a_words(a.substr(colon + 1)), b_words(b.substr(colon + 1));
    std::string wa, wb;
    for (int at = 0; a_words >> wa && b_words >> wb; at += 4)
      if (wa != wb) return a.substr(0, colon) + ", bytes " + std::to_string(at) + " to " +
                           std::to_string(at + 3) + ": " + wa + " " + was_when + ", " + wb + " " + now_when;
  }
  const size_t same = std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
  const size_t word = a.rfind(' ', same) == std::string::npos ? 0 : a.rfind(' ', same) + 1;
  return a + " " + was_when + ", " + b.substr(word) + " " + now_when;
}

// What the host does with a module's gauges together: module_init once,
// then every gauge installed; each must give with the others what it gives
// alone, and go on unchanged while another is uninstalled and installed
// again. Compared run for run, so a gauge whose results move from frame to
// frame is no false alarm.
Found together_row(ModuleSubject& s, size_t) {
  s.notes_inputs();  // several gauges at once: no one dump replays a hang here
  s.gauge(s.checked[0]);
  for (size_t i : s.checked)  // one header listed twice is one gauge: the records row says so
    if (const std::string twice = s.linkage_problem(i); twice.rfind("Linkage lists", 0) == 0)
      return {CheckRow::NotRun, "not run: " + twice};
  std::vector<uint32_t> tokens;  // every variable any of them reads
  for (size_t i : s.checked)
    for (uint32_t t : s.variables_read(s.gauge(i)))
      if (std::find(tokens.begin(), tokens.end(), t) == tokens.end()) tokens.push_back(t);
  auto fresh = [&](int alone) {
    s.open(s.moved, alone);
    s.seen = s.host->problems.size();
    for (uint32_t t : tokens) s.host->set_variable(t, 1000.25 + 37.0 * t);
  };
  auto run = [&](size_t frames, const Gauge* skipped) {  // the gauges installed, but one
    for (size_t n = 0; n < frames; ++n)
      for (Gauge* g : s.gauges)
        if (g != skipped && !s.module->faulted) s.frame(*g);
  };
  constexpr size_t kFrames = 3;
  const Gauge* const kNone = nullptr;
  const size_t count = s.checked.size();
  std::vector<std::string> alone(count);
  for (size_t k = 0; k < count; ++k) {
    fresh(int(s.checked[k]));
    run(kFrames, kNone);
    if (!s.new_problem().empty())
      return {Fail, s.module->gauge(s.checked[k]).name() + " alone: " + s.new_problem(), {}, {}, s.new_problem()};
    alone[k] = results_of(s.module->gauge(s.checked[k]));
  }
  fresh(-1);
  run(kFrames, kNone);
  if (!s.new_problem().empty()) return {Fail, "all gauges run together: " + s.new_problem(), {}, {}, s.new_problem()};
  for (size_t k = 0; k < count; ++k) {
    Gauge& g = s.module->gauge(s.checked[k]);
    const std::string with_others = results_of(g);
    if (with_others != alone[k])
      return {Fail, g.name() + " gives other results run with the other gauges than alone (" +
                        first_difference(alone[k], with_others, "alone", "with them") +
                        "): they share something they should not"};
  }
  for (size_t k = 0; k < count; ++k) {
    // The others run on while gauge k stays installed, then again while it
    // is uninstalled: the same frames, so the same results and records.
    std::vector<std::string> kept;
    fresh(-1);
    run(kFrames, kNone);
    run(kFrames, &s.module->gauge(s.checked[k]));
    for (size_t i : s.checked) kept.push_back(results_of(s.module->gauge(i)) + records_of(s.module->gauge(i)));
    fresh(-1);
    run(kFrames, kNone);
    Gauge& gone = s.module->gauge(s.checked[k]);
    gone.routine(Routine::Uninstall);
    run(kFrames, &gone);
    if (!s.new_problem().empty())
      return {Fail, "with " + gone.name() + " uninstalled: " + s.new_problem(), {}, {}, s.new_problem()};
    for (size_t i = 0; i < count; ++i) {
      Gauge& other = s.module->gauge(s.checked[i]);
      if (i == k) continue;
      const std::string now = results_of(other) + records_of(other);
      if (now != kept[i])
        return {Fail, "uninstalling " + gone.name() + " changed " + other.name() + " (" +
                          first_difference(kept[i], now, "with " + gone.name() + " installed", "without") + ")"};
    }
    gone.install();
    run(1, kNone);
    if (!s.new_problem().empty())
      return {Fail, gone.name() + " installed again among the others: " + s.new_problem(), {}, {}, s.new_problem()};
  }
  return {Pass, "module_init once for all " + std::to_string(count) + " gauges, all installed and run together " +
                    "as each alone; each uninstalled and installed again while the others went on unchanged"};
}

}  // namespace

const RowDef kReloadRow = {"reload", "uninstalled and installed again; unloaded and loaded again", RowOn::Gauge, true, false, reload_row, nullptr};
const RowDef kTogetherRow = {"together", "(a module of several gauges) all installed and run at once, as alone; each uninstalled while the others go on", RowOn::Gauges, true, false, together_row, nullptr};
