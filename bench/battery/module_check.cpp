// The rows of bench check, each a property a gauge module needs before it
// goes to pilots, found on fresh loads of the module (what each row checks
// is in its record, rows_*.cpp, listed in rows.cpp):
//
//   file, imports, relocation   the file, read whether it loads or not
//   records, routines, fpu, inputs, clicks, reload, memory, cost
//                               for each gauge of the module, its name first
//                               in a module of several
//   together                    a module of several gauges: all at once
//
// A call that does not return is the FAIL of the row it hung in, with what
// it was trying (runner.h). Loading it is no row: a hang there is said by
// the records row, and the rows that read the file alone run. Unloading it
// is tried once after the first load: a module_deinit that does not return
// is said by the reload row, and from then on no instance is unloaded. A
// module that loads once and refuses a second load in the same process is
// said by the reload row too; each other row then runs in a worker of its
// own, on that worker's one load.
#include "bench/battery/module_check.h"

#include "bench/battery/subject.h"
#include "bench/core/supervisor.h"

namespace {

constexpr CheckRow::Result Pass = CheckRow::Pass, Fail = CheckRow::Fail;

// Why the module does not load, for the rows that read the file.
void note_not_loaded(ModuleSubject& s, const LoadResult& loaded) {
  if (loaded.status == LoadResult::Refused) {
    s.not_loaded_why = "Windows refused to load it";
    s.not_loaded = s.not_loaded_why + ": " + loaded.reason;
    s.not_loaded_row = loaded.cause == LoadResult::AnImport ? &kImportsRow
                       : loaded.cause == LoadResult::ItsBase ? &kRelocationRow
                                                             : &kFileRow;
  } else if (!loaded) {
    const std::string prefix = s.path + ": ";
    s.not_loaded_why = "it did not load";
    s.not_loaded = s.not_loaded_why + ": " +
                   (loaded.error.rfind(prefix, 0) == 0 ? loaded.error.substr(prefix.size()) : loaded.error);
    s.not_loaded_row = &kFileRow;
  }
}

// The rows in order, a row about one gauge once for each gauge checked.
// Those that drive the gauges run only when the module loads; an early row
// runs before all of those, though it is said in its place.
void say_rows(ModuleSubject& s, Runner& runner, const Found& unloaded) {
  const std::vector<const RowDef*>& rows = check_rows();
  const std::vector<size_t> gauges = s.checked;
  const bool several = gauges.size() > 1;
  auto result = [&](const RowDef& row, size_t index) {
    const CheckStep step = row_step(row, index);
    const bool refused_again = !s.one_load.empty() && &row == &kReloadRow;
    if (!s.one_load.empty() && row.needs_load && !refused_again && !runner.notes().kept(step) &&
        step != runner.notes().hung_step()) {
      if (s.load_used) bench_start_anew();  // the next worker loads it afresh and goes on from here
      s.load_used = true;
    }
    return runner.result(
        step,
        [&] {
          if (&row == &kReloadRow && unloaded.result == Fail) return unloaded;
          if (refused_again)
            return Found{Fail, "the module refuses a second load in one process: " + s.one_load +
                                   "; the simulator loads a module again in its one process when a panel that "
                                   "names it opens again (another aircraft chosen, and back); the other rows ran "
                                   "each on a first load, in a fresh process",
                         {}, {}, s.one_load};
          s.begin_row();
          const Found f = row.module_run(s, index);
          if (s.moved != runner.notes().state().moved) runner.notes().state().moved = s.moved, runner.notes().save();
          return f;
        },
        [&](const std::string& call, const std::string& tried) { return s.hang(index, call, tried); });
  };
  bool early_done = false;
  for (size_t i = 0; i < rows.size(); ++i) {
    const RowDef& row = *rows[i];
    if (row.on == RowOn::Panel || row.on == RowOn::Window || row.on == RowOn::Step) continue;
    if (row.on == RowOn::Gauges && !several) continue;  // what several gauges share
    if (row.needs_load && !s.module) {
      if (s.not_loaded_row == &row)
        runner.add(row, {Fail, s.not_loaded, {}, {}, runner.notes().hung()});  // it hung as it loaded
      else
        runner.add(row, {CheckRow::NotRun, s.not_run()});
      continue;
    }
    if (row.needs_load && !early_done) {
      early_done = true;
      for (size_t j = i; j < rows.size(); ++j)
        for (size_t k = 0; rows[j]->early && rows[j]->on == RowOn::Gauge && k < gauges.size(); ++k)
          result(*rows[j], gauges[k]);
    }
    const size_t times = row.on == RowOn::Gauge ? gauges.size() : 1;
    for (size_t k = 0; k < times; ++k) {
      // A row about the file alone runs even when no gauge is known.
      const Found f = result(row, k < gauges.size() ? gauges[k] : 0);
      runner.add(row, f, row.on == RowOn::Gauge && several ? s.module->gauge(gauges[k]).name() : "");
    }
  }
}

}  // namespace

int check_module(const std::string& path, const std::vector<std::string>& gauges, Runner& runner) {
  ModuleSubject s(path, gauges, runner);
  s.pe = read_pe(path);
  CheckState& state = runner.notes().state();
  s.moved = state.moved;
  s.one_load = state.one_load;
  Found unloaded{Pass, ""};
  const CheckStep load{CheckStep::Load};
  if (runner.notes().hung_step() == load) {
    // The worker before hung as the module loaded: the rows that read the
    // file alone run, the others say so.
    s.not_loaded_why = "loading it did not return";
    s.not_loaded = "as it was loaded and installed, " + runner.notes().hung();
    s.not_loaded_row = &kRecordsRow;
  } else {
    runner.notes().under(load);
    const LoadResult loaded = s.open(false);
    runner.notes().under({});
    if (loaded.status == LoadResult::Unusable) return runner.stop(loaded.error, 2);
    note_not_loaded(s, loaded);
    if (s.module && s.checked.empty()) {
      std::string missing = gauges.empty() ? "" : gauges[0];
      for (const std::string& name : gauges)
        if (!s.module->find_gauge(name)) missing = name;
      return runner.stop(s.module->gauge_choice_error(missing, false, path), 2);
    }
    if (s.module && s.one_load.empty()) {
      unloaded = runner.result(
          {CheckStep::Unload},
          [&] {
            s.close();
            return Found{Pass, ""};
          },
          [&](const std::string& call, const std::string&) {
            return Found{Fail, call + " as FreeLibrary unloaded it, after it had loaded and installed its gauges",
                         {}, {}, call};
          });
      s.keep_loaded = s.keep_loaded || unloaded.result == Fail;
      const LoadResult again = s.open(false);
      if (again.status == LoadResult::Faulted) {
        // It loaded once and its entry routine will not have it again in
        // this process: from here on each worker loads it once.
        const std::string prefix = s.path + ": ";
        state.one_load = "loaded again after FreeLibrary, " +
                         (again.error.rfind(prefix, 0) == 0 ? again.error.substr(prefix.size()) : again.error);
        runner.notes().save();
        bench_start_anew();
      }
    }
  }
  say_rows(s, runner, unloaded);
  s.close();
  return runner.verdict();
}
