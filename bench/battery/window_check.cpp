// bench panel ... check (window_check.h). The modules' checks are bench
// check itself, run by this worker as programs of their own, as many at
// once as the machine has cores: each has its own supervisor, so a call
// that does not return in one is that module's row, and a module's state
// cannot reach another's. Each is asked what to check, and hands back its
// rows and how it ended, in one record (check_state.h; check --handoff
// FILE), read here in the order the window names the modules.
#include "bench/battery/window_check.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/battery/check_state.h"
#include "bench/battery/notes.h"
#include "bench/battery/row.h"
#include "bench/core/supervisor.h"

namespace {

constexpr CheckRow::Result Pass = CheckRow::Pass, Fail = CheckRow::Fail;

// One module's check, as a program of its own, and the record it hands
// back: asked in it what to check, and answered.
struct ModuleRun {
  std::string path;                 // the module's file
  std::vector<std::string> gauges;  // those of its gauges the window names
  std::string file;                 // the record
  HANDLE process = nullptr;
};

// The records of this check's module runs: named once and kept in the
// notes, so that a worker started anew after a hang reads them again.
std::string run_files_base() {
  char dir[MAX_PATH];
  if (!GetTempPathA(sizeof dir, dir)) dir[0] = 0;
  char name[64];
  std::snprintf(name, sizeof name, "benchpanel-%lu-%lu-", static_cast<unsigned long>(GetCurrentProcessId()),
                static_cast<unsigned long>(GetTickCount()));
  return dir + std::string(name);
}

// What the panel's check asks: the gauges, its own --seconds and
// --timeout. The module's check writes its answer over it as it goes.
bool start(ModuleRun& run, const CheckSettings& settings) {
  CheckState asked;
  asked.gauges = run.gauges;
  asked.seconds = settings.seconds;
  asked.timeout_ms = settings.timeout_ms;
  if (!write_state(run.file, asked)) return false;
  run.process = start_bench(" check \"" + run.path + "\" --handoff \"" + run.file + "\"", "NUL");
  return run.process != nullptr;
}

// Every module's check, at most as many at once as there are cores.
void run_all(std::vector<ModuleRun>& runs, const CheckSettings& settings) {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  const size_t cores = std::max<DWORD>(1, si.dwNumberOfProcessors);
  std::vector<HANDLE> running;
  for (size_t next = 0; next < runs.size() || !running.empty();) {
    while (next < runs.size() && running.size() < cores) {
      if (start(runs[next], settings)) running.push_back(runs[next].process);
      ++next;
    }
    if (running.empty()) continue;
    const DWORD at = WaitForMultipleObjects(DWORD(running.size()), running.data(), FALSE, INFINITE);
    if (at >= WAIT_OBJECT_0 + running.size()) break;
    CloseHandle(running[at - WAIT_OBJECT_0]);
    running.erase(running.begin() + (at - WAIT_OBJECT_0));
  }
}

// A module's rows as its check ruled them; a check that could not reach
// its verdict is one more FAIL row saying why.
void add_module_rows(Runner& runner, const ModuleRun& run) {
  runner.say("module " + run.path + ", " + (run.gauges.size() == 1 ? "gauge " : "gauges ") +
             join(run.gauges, ", ", " and ") + ":");
  CheckState ran;
  const bool read = read_state(run.file, ran);
  const HandedBack back = handed_back(ran, read, run.path);
  for (const CheckRow& row : back.rows) runner.add_ruled(row);
  if (!back.ended) runner.add(kModuleRow, back.unfinished, "", run.path);
}

// The window's rows when no gauge of it is drawn: each said not run, no
// failure of its own (the panel row's is the finding).
void say_not_run(Runner& runner) {
  for (const RowDef* row : check_rows())
    if (row->on == RowOn::Window)
      runner.add(*row, {CheckRow::NotRun, "not run: no gauge of the window is drawn (the panel row says why)"});
}

}  // namespace

bool carry_hangs(CheckNotes& notes, bool hung_here, std::vector<panel::Hang>& hangs) {
  hangs = notes.state().hangs;
  if (!hung_here) return true;
  const std::string place = notes.hung_trying();
  const bool known = std::any_of(hangs.begin(), hangs.end(), [&](const panel::Hang& h) { return h.place == place; });
  const bool ours = place.rfind("line ", 0) == 0 || place.rfind("load ", 0) == 0 || place.rfind("unload ", 0) == 0;
  if (!ours || known) return false;
  hangs.push_back({place, notes.hung()});
  keep_hangs(notes, hangs);
  return true;
}

void keep_hangs(CheckNotes& notes, const std::vector<panel::Hang>& hangs) {
  notes.state().hangs = hangs;
  notes.save();
}

int check_window(WindowSubject& w) {
  Runner& runner = w.runner;
  CheckNotes& notes = runner.notes();
  CheckState& state = notes.state();
  auto hung = [&](const std::string& call, const std::string& tried) {
    return Found{Fail, call + (tried.empty() ? "" : " (" + tried + ")"), {}, {}, call};
  };
  // Opening the window loads its modules and installs its gauges, and
  // closing it unloads them: a call there that does not return is left out
  // of the window from then on (the panel row names it). One the window
  // cannot leave out stops it being opened again.
  const CheckStep::Kind hung_in = notes.hung_step().kind;
  const bool window_step = hung_in == CheckStep::Open || hung_in == CheckStep::OpenAgain ||
                           hung_in == CheckStep::Close || hung_in == CheckStep::CloseAgain;
  if (!carry_hangs(notes, window_step, w.hangs)) state.unopened = notes.hung(), notes.save();
  std::string fatal;
  auto open = [&](CheckStep::Kind step) {
    if (!state.unopened.empty()) return false;
    notes.under({step});
    const bool opened = w.open(fatal);
    notes.under({});
    return opened;
  };
  auto close = [&](CheckStep::Kind step) {
    notes.under({step});
    w.close();
    notes.under({});
  };
  if (!open(CheckStep::Open)) {
    if (state.unopened.empty()) return fatal.empty() ? 2 : runner.stop(fatal, 2);
    runner.add(kPanelRow, {Fail, "as the window was opened, its modules loaded and its gauges installed, " +
                                     state.unopened, {}, {}, state.unopened});
    return runner.verdict();
  }
  runner.add(kPanelRow, runner.result(row_step(kPanelRow), [&] { return kPanelRow.window_run(w); }, hung));
  const bool none_drawn = w.drawn().empty();

  // The modules found, each once, checked side by side: the gauges of
  // each that the window names, and no other (the panel row names those
  // it cannot find); a gauge left out of the window is checked on its own.
  std::vector<ModuleRun> runs;
  for (size_t i = 0; i < w.panel->modules.size(); ++i) {
    std::vector<std::string> names;
    for (const panel::Slot& slot : w.panel->slots)
      if (slot.module == i && !slot.first_line && (slot.gauge || slot.left_out))
        names.push_back(slot.gauge ? slot.gauge->name() : slot.line.gauge);
    if (!w.panel->modules[i].path.empty() && !names.empty()) runs.push_back({w.panel->modules[i].path, names});
  }
  close(CheckStep::Close);  // the window's own modules go before theirs are loaded
  if (state.run_files.empty()) state.run_files = run_files_base(), notes.save();
  for (size_t i = 0; i < runs.size(); ++i) runs[i].file = state.run_files + std::to_string(i) + ".state";
  runner.result({CheckStep::Modules}, [&] {
    run_all(runs, runner.settings);
    return Found{Pass, ""};
  }, hung);
  for (const ModuleRun& run : runs) add_module_rows(runner, run);

  runner.say("the window together:");
  if (none_drawn) {
    say_not_run(runner);
  } else if (open(CheckStep::OpenAgain)) {
    for (const RowDef* row : check_rows()) {
      if (row->on != RowOn::Window) continue;
      runner.add(*row, runner.result(row_step(*row), [&] { return row->window_run(w); }, hung));
    }
  } else if (!state.unopened.empty()) {
    runner.add(kWindowRow, {Fail, "as the window was opened again, " + state.unopened, {}, {}, state.unopened});
  }
  close(CheckStep::CloseAgain);
  const int status = runner.verdict();
  for (const ModuleRun& run : runs) DeleteFileA(run.file.c_str());
  return status;
}
