// bench panel PANEL.CFG [--window NN] [--gauges DIR] check [--seconds N]
// [VARIABLE=VALUE]...: is a panel window ready to fly? The rows, each PASS,
// WARN or FAIL as in bench check:
//
//   panel    every line read; every module and gauge found; every gauge's
//            rectangle inside the window; no two overlapping. Each problem
//            named with its line.
//   then each module the window names, once: its own rows as bench check
//            gives them, under a line naming the module.
//   then the window together, every gauge installed in one host, starting
//   from the variables given:
//   inputs   each gauge fuzzed in turn for its share of --seconds, every
//            other gauge updated after each evaluation with the same values
//   clicks   a click at the centre of every gauge's rectangle, through the
//            window, reaches that gauge; a frame after each
//   memory   the whole window's frames must not take heap, memory, GDI or
//            USER objects or handles, as bench check's memory row measures
//   cost     the median frame of the whole window (every gauge updated and
//            drawn, the window composed) against the host's 55 ms
//
// The verdict and exit status as bench check's; 2 when the panel.cfg
// cannot be used at all.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/battery/fuzz.h"
#include "bench/battery/module_check.h"
#include "bench/commands/command.h"
#include "bench/panel/panel.h"

namespace {

using Result = CheckRow::Result;

struct PanelCheck {
  std::string cfg, gauges_dir;
  std::optional<int> window;
  Options options;
  std::vector<CheckRow> rows;

  void add(const char* name, Result result, const std::string& found) {
    rows.push_back({name, result, found, "", {}, {}});
    std::printf("%s %-10s %s\n", CheckRow::kNames[result], name, found.c_str());
    std::fflush(stdout);
  }

  // A panel of its own, loaded, with the variables given; null (said) when
  // the panel.cfg cannot be used.
  std::unique_ptr<panel::Panel> open(int argc, char** argv, int first) {
    auto p = std::make_unique<panel::Panel>();
    p->host.timeout_ms = options.timeout_ms;
    std::string fatal;
    if (!p->open(cfg, window, gauges_dir, fatal)) {
      std::fprintf(stderr, "error: %s\n", fatal.c_str());
      return nullptr;
    }
    p->load();
    const ClickRoute no_clicks = [](int, int, std::string& refused) {
      refused = "panel check takes variables only";
      return std::string();
    };
    if (!apply_arguments(p->host, no_clicks, argc, argv, first)) return nullptr;
    p->frame();  // places every gauge
    return p;
  }

  void panel_row(panel::Panel& p) {
    std::vector<std::string> wrong = p.errors();
    const Image& shown = p.frame();
    const std::vector<panel::Slot>& s = p.slots;
    auto where = [&](const panel::Slot& slot) { return cfg + ":" + std::to_string(slot.line.line) + ": "; };
    for (const panel::Slot& slot : s) {
      if (slot.left < 0 || slot.top < 0 || slot.right > shown.width || slot.bottom > shown.height)
        wrong.push_back(where(slot) + slot.line.key + "'s rectangle (" + std::to_string(slot.left) + ", " +
                        std::to_string(slot.top) + " to " + std::to_string(slot.right) + ", " +
                        std::to_string(slot.bottom) + " in pixels) reaches outside the " +
                        std::to_string(shown.width) + " x " + std::to_string(shown.height) + " window");
    }
    for (size_t i = 0; i < s.size(); ++i)
      for (size_t j = i + 1; j < s.size(); ++j)
        if (s[i].left < s[j].right && s[j].left < s[i].right && s[i].top < s[j].bottom && s[j].top < s[i].bottom)
          wrong.push_back(where(s[j]) + s[j].line.key + " overlaps " + s[i].line.key + " of line " +
                          std::to_string(s[i].line.line));
    if (!wrong.empty()) {
      std::string found = wrong[0];
      for (size_t i = 1; i < wrong.size(); ++i) found += "; " + wrong[i];
      return add("panel", CheckRow::Fail, found);
    }
    add("panel", CheckRow::Pass,
        std::to_string(s.size()) + " gauge lines from " + std::to_string(p.modules.size()) +
            " modules, every one found, inside the " + std::to_string(shown.width) + " x " +
            std::to_string(shown.height) + " window, none overlapping");
  }

  // Each module on its own, as bench check checks it, in a host of its own.
  void module_rows(const std::vector<panel::ModuleFile>& modules) {
    for (const panel::ModuleFile& m : modules) {
      if (m.path.empty()) continue;  // the panel row named it
      std::printf("module %s:\n", m.path.c_str());
      int status = 0;
      std::string error;
      if (!check_module(m.path, "", {options.seconds, options.timeout_ms, nullptr}, rows, status, error))
        add("module", CheckRow::Fail, m.path + " cannot be checked: " + error);
    }
  }

  // The first problem the host has had since `since`, or an empty string.
  static std::string since(const panel::Panel& p, size_t at) {
    return p.host.problems.size() > at ? p.host.problems[at] : "";
  }
  std::vector<panel::Slot*> drawn(panel::Panel& p) {
    std::vector<panel::Slot*> out;
    for (panel::Slot& s : p.slots)
      if (s.gauge && !s.first_line) out.push_back(&s);
    return out;
  }

  void inputs_row(panel::Panel& p) {
    const std::vector<panel::Slot*> slots = drawn(p);
    long cases = 0;
    for (panel::Slot* slot : slots) {
      Gauge& g = *slot->gauge;
      FuzzOptions o;
      o.tokens = p.variables();
      o.seconds = std::max(1.0, double(options.seconds) / double(slots.size()));
      const size_t before = p.host.problems.size();
      o.check = [&](Gauge&) -> std::string {
        for (panel::Slot* other : slots)
          if (other != slot && !other->gauge->module.faulted) {
            const size_t at = p.host.problems.size();
            other->gauge->routine(Routine::Update);
            if (const std::string problem = since(p, at); !problem.empty())
              return other->label() + ", updated while " + slot->label() + " was fuzzed: " + problem;
          }
        return "";
      };
      const FuzzResult r = fuzz(g, o);
      cases += r.cases;
      if (r.failures || !since(p, before).empty())
        return add("inputs", CheckRow::Fail,
                   (r.first.empty() ? since(p, before) : r.first) + "; with " + slot->label() +
                       " fuzzed, after:" + r.replay);
    }
    add("inputs", CheckRow::Pass,
        std::to_string(cases) + " evaluations of " + std::to_string(slots.size()) +
            " gauges in turn with random values of every variable the window reads, every other gauge updated "
            "after each: no fault, every text in its buffer");
  }

  void clicks_row(panel::Panel& p) {
    int clicks = 0;
    for (panel::Slot* slot : drawn(p)) {
      const int x = (slot->left + slot->right - 1) / 2, y = (slot->top + slot->bottom - 1) / 2;
      const size_t before = p.host.problems.size();
      const std::string did = p.click(x, y);
      p.frame();
      ++clicks;
      if (did.rfind(slot->label(), 0) != 0)
        return add("clicks", CheckRow::Fail, "a click at " + std::to_string(x) + ", " + std::to_string(y) +
                                                 ", the centre of " + slot->label() + ", went to " + did);
      if (const std::string problem = since(p, before); !problem.empty())
        return add("clicks", CheckRow::Fail, slot->label() + ": " + problem + " (a click at " + std::to_string(x) +
                                                 ", " + std::to_string(y) + ", then a frame)");
    }
    add("clicks", CheckRow::Pass,
        std::to_string(clicks) + " clicks, one at the centre of each gauge: each reached its gauge, a frame after each");
  }

  void memory_row(panel::Panel& p) {
    const size_t before = p.host.problems.size();
    for (int i = 0; i < 200; ++i) p.frame();  // warm-up: the bench's own buffers and caches
    const FrameGrowth g = measure_growth([&] { p.frame(); });
    if (const std::string problem = since(p, before); !problem.empty())
      return add("memory", CheckRow::Fail, problem);
    add("memory", g.result, "the whole window: " + g.found);
  }

  void cost_row(panel::Panel& p) {
    for (int i = 0; i < 5; ++i) p.frame();  // warm-up
    const FrameCost c = measure_cost([&] { p.frame(); }, 100, 10000);
    const double median = c.median_ms;
    char line[200];
    std::snprintf(line, sizeof line, "median frame of the whole window %.3f ms over %d frames (every gauge "
                  "updated and drawn, the window composed), %.1f%% of the host's %.0f ms frame period",
                  median, c.frames, 100 * median / kHostFramePeriodMs, kHostFramePeriodMs);
    add("cost", median > kHostFramePeriodMs       ? CheckRow::Fail
                : median > kHostFramePeriodMs / 2 ? CheckRow::Warn
                                                  : CheckRow::Pass,
        line);
  }
};

}  // namespace

int panel_check(const std::string& cfg, std::optional<int> window, int argc, char** argv, int at,
                const Options& options) {
  PanelCheck c{cfg, options.gauges, window, options, {}};
  std::vector<panel::ModuleFile> modules;
  {
    std::unique_ptr<panel::Panel> p = c.open(argc, argv, at + 1);
    if (!p) return 2;
    c.panel_row(*p);
    modules = p->modules;
  }  // one host at a time: each module's rows load it in a host of their own
  c.module_rows(modules);
  std::printf("the window together:\n");
  if (std::unique_ptr<panel::Panel> p = c.open(argc, argv, at + 1)) {
    c.inputs_row(*p);
    c.clicks_row(*p);
    c.memory_row(*p);
    c.cost_row(*p);
  }
  return print_verdict(c.rows);
}
