// A module on the bench for its rows: loaded afresh for each row, in a host
// of its own, its gauges installed as the host installs them; what a row
// needs to drive a gauge, count its updates and name a replay.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bench/battery/runner.h"
#include "bench/core/core.h"

class ModuleSubject {
 public:
  ModuleSubject(std::string path, std::vector<std::string> gauges, Runner& runner);
  ~ModuleSubject();
  ModuleSubject(const ModuleSubject&) = delete;
  ModuleSubject& operator=(const ModuleSubject&) = delete;

  // A freshly loaded module with its gauges installed (all those checked,
  // or only the one given), in a host of its own. A module that faulted,
  // or whose module_deinit did not return, stays loaded, as it is not safe
  // to unload: from then on each load is of a copy of the file, a new
  // instance with its own state. A module that loads only once in a
  // process (one_load) keeps its load: its gauges are uninstalled and
  // installed again, as when the simulator closes and opens a panel.
  LoadResult open(bool moved, int alone = -1);
  // The host and the module go (FreeLibrary, unless it must stay).
  void close();
  // A fresh load for a row, so that no row inherits what the one before
  // left in the module; the gauge at `index` of Linkage's list.
  Gauge& gauge(size_t index);
  // The first problem since the row began, or an empty string.
  std::string new_problem() const;
  // One update of the gauge, counted: gauge_update, the callbacks in it.
  void frame(Gauge& g);
  // Before an update with the host's own values, in a row that notes no
  // inputs of its own.
  void counted_update();
  // Every area the host sends events to.
  static std::vector<MouseArea*> clickable(Gauge& g);
  // The variables the gauge reads: named in its records, and read in an
  // update and a click.
  std::vector<uint32_t> variables_read(Gauge& g);
  // The gauge as a command line's argument names it: MODULE, or
  // MODULE!GAUGE in a module of several.
  std::string module_arg(const Gauge& g) const;
  // A FAIL with the bench dump command line that replays it: `args` as
  // " A B", in its words (after `lead`) and as arguments, with the other
  // gauges installed now (--with). The replay is run first in a fresh
  // worker, a bench dump of its own: one that does not meet `fault` (by
  // default `problem`) there is said so and given as no replay. `context`
  // ("at evaluation 812 of the load") is said before.
  Found replayed(const std::string& problem, const Gauge& g, const std::string& args, CheckFigures figures,
                 const char* lead = "replay", const std::string& context = "", std::string fault = "") const;
  // The other gauges installed beside `g` now, by name.
  std::vector<std::string> installed_beside(const Gauge& g) const;
  // A row's FAIL for the call that did not return, with what it was trying.
  Found hang(size_t index, const std::string& call, const std::string& trying);
  // What is wrong with the gauge at `index` among the others of Linkage's
  // list: its header listed twice, or its name another's too; empty if
  // nothing.
  std::string linkage_problem(size_t index) const;
  // What a row that drives the module says when it does not load.
  std::string not_run() const;
  void trying(const std::string& what) const { runner_.trying(what); }
  // The inputs row's evaluations of the gauge at `index`, timed, left for
  // the cost row (kept when a new worker goes on); none yet: count 0.
  void keep_timed(size_t index, const TimedCalls& timed) { runner_.notes().keep_timed(uint32_t(index), timed); }
  TimedCalls timed(size_t index) const { return runner_.notes().timed(uint32_t(index)); }
  // A row says what it tries itself; else its updates are counted.
  void notes_inputs() { inputs_noted_ = true; }
  void begin_row();

  const std::string path;
  // The gauges checked, by name (MODULE!GAUGE, or those a panel window
  // names); empty: every gauge.
  const std::vector<std::string> only;
  std::vector<size_t> checked;   // the gauges checked, by their place in Linkage's list
  PeFile pe;                     // the file as read before it ran
  std::unique_ptr<Host> host;
  Module* module = nullptr;      // loaded by host, if it loads
  std::vector<Gauge*> gauges;    // its gauges, installed
  size_t seen = 0;               // problems already reported in a row
  bool moved = false;            // loads away from its preferred base
  bool keep_loaded = false;      // a load faulted, or unloading hung: load copies from now on
  // Why the module loads only once in a process (its entry routine refused
  // a second load); empty when it loads again. Then each worker loads it
  // once, off its base where it can, and each row that drives it runs in a
  // worker of its own.
  std::string one_load;
  bool load_used = false;        // a row of this worker has run on its one load
  // When the module does not load: why ("Windows refused to load it: ..."),
  // in short ("Windows refused to load it"), and the row that says it.
  std::string not_loaded, not_loaded_why;
  const RowDef* not_loaded_row = nullptr;
  const CheckSettings& settings;

 private:
  void install(int alone);
  Runner& runner_;
  std::vector<std::string> copies_;
  size_t frames_ = 0;           // updates in the row so far
  bool inputs_noted_ = false;
};

// The records the host reads at every update, watched through a row that
// runs the gauge: the first to break a rule after the row began (what was
// broken at load is the records row's), said once.
class RecordWatch {
 public:
  explicit RecordWatch(Gauge& g);
  std::string broken();  // its line, the first time; else empty
 private:
  Gauge& gauge_;
  std::vector<std::string> at_start_;  // the records broken before the row ran the gauge
  bool said_ = false;
};

std::string hex8(uint32_t v);
inline uint32_t word_of(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }
