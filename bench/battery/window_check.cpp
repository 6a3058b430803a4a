// bench panel ... check (window_check.h). The modules' checks are bench
// check itself, run by this worker as programs of their own, as many at
// once as the machine has cores: each has its own supervisor, so a call
// that does not return in one is that module's row, and a module's state
// cannot reach another's. Each hands back its rows in a file (check
// --rows FILE), read here in the order the window names the modules.
#include "bench/battery/window_check.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/battery/notes.h"
#include "bench/battery/row.h"
#include "bench/core/supervisor.h"

namespace {

constexpr CheckRow::Result Pass = CheckRow::Pass, Fail = CheckRow::Fail;

// One module's check, as a program of its own.
struct ModuleRun {
  std::string path;       // the module's file
  std::vector<std::string> gauges;  // those of its gauges the window names
  std::string rows_file;  // its rows, as it writes them
  std::string out_file;   // what it prints
  HANDLE process = nullptr;
};

// The files of this check's module runs: named once and kept in the
// notes, so that a worker started anew after a hang reads them again.
std::string run_files_base() {
  char dir[MAX_PATH];
  if (!GetTempPathA(sizeof dir, dir)) dir[0] = 0;
  char name[64];
  std::snprintf(name, sizeof name, "benchpanel-%lu-%lu-", static_cast<unsigned long>(GetCurrentProcessId()),
                static_cast<unsigned long>(GetTickCount()));
  return dir + std::string(name);
}

bool start(ModuleRun& run, const CheckSettings& settings) {
  run.process = start_bench(" check \"" + run.path + "\" --seconds " + std::to_string(settings.seconds) + " --timeout " +
                                std::to_string(std::max<uint32_t>(1, settings.timeout_ms / 1000)) + " --rows \"" +
                                run.rows_file + "\" --only \"" + join(run.gauges, "|", "|") + "\"",
                            run.out_file);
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
  const std::string text = read_file(run.rows_file);
  const size_t end = text.find('\x1c');
  for (CheckRow row : decode_rows(text.substr(0, end))) {
    row.module = run.path;
    runner.add_ruled(row);
  }
  if (end != std::string::npos && end + 1 == text.size()) return;  // its verdict
  std::string why = end != std::string::npos ? text.substr(end + 1) : "";
  if (why.empty()) {  // its worker ended: the supervisor's last "fault:" line says why
    const std::string out = read_file(run.out_file);
    const size_t fault = out.rfind("fault: ");
    why = fault == std::string::npos ? "its check ended before its verdict"
                                     : out.substr(fault + 7, out.find('\n', fault) - fault - 7);
  }
  runner.add("module", {Fail, run.path + " cannot be checked: " + why, {}, {}, why}, "", run.path);
}

// The window's rows when no gauge of it is drawn: each said not run, no
// failure of its own (the panel row's is the finding).
void say_not_run(Runner& runner) {
  for (const RowDef* row : check_rows())
    if (row->on == RowOn::Window)
      runner.add_ruled({row->name, CheckRow::NotRun, "not run: no gauge of the window is drawn (the panel row says why)"});
}

constexpr const char* kHangs = "window hangs";

}  // namespace

bool carry_hangs(CheckNotes& notes, bool hung_here, std::vector<panel::Hang>& hangs) {
  hangs.clear();
  const std::string kept = notes.get(kHangs);
  for (size_t at = 0, mid, end; (mid = kept.find('\x1d', at)) != std::string::npos &&
                                 (end = kept.find('\x1d', mid + 1)) != std::string::npos;
       at = end + 1)
    hangs.push_back({kept.substr(at, mid - at), kept.substr(mid + 1, end - mid - 1)});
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
  std::string text;
  for (const panel::Hang& h : hangs) text += h.place + "\x1d" + h.call + "\x1d";
  notes.set(kHangs, text);
}

int check_window(WindowSubject& w) {
  Runner& runner = w.runner;
  CheckNotes& notes = runner.notes();
  auto hung = [&](const std::string& call, const std::string& tried) {
    return Found{Fail, call + (tried.empty() ? "" : " (" + tried + ")"), {}, {}, call};
  };
  // Opening the window loads its modules and installs its gauges, and
  // closing it unloads them: a call there that does not return is left out
  // of the window from then on (the panel row names it). One the window
  // cannot leave out stops it being opened again.
  const std::string& hung_in = notes.hung_step();
  const bool window_step = hung_in == "open" || hung_in == "open again" || hung_in == "close" || hung_in == "close again";
  if (!carry_hangs(notes, window_step, w.hangs)) notes.set("unopened", notes.hung());
  std::string fatal;
  auto open = [&](const char* step) {
    if (!notes.get("unopened").empty()) return false;
    notes.under(step);
    const bool opened = w.open(fatal);
    notes.under("");
    return opened;
  };
  auto close = [&](const char* step) {
    notes.under(step);
    w.close();
    notes.under("");
  };
  if (!open("open")) {
    if (notes.get("unopened").empty()) return fatal.empty() ? 2 : runner.stop(fatal, 2);
    runner.add("panel", {Fail, "as the window was opened, its modules loaded and its gauges installed, " +
                                   notes.get("unopened"), {}, {}, notes.get("unopened")});
    return runner.verdict();
  }
  runner.add("panel", runner.result("panel", [&] { return kPanelRow.window_run(w); }, hung));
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
  close("close");  // the window's own modules go before theirs are loaded
  const Found base = runner.result("modules", [&] {
    const std::string b = run_files_base();
    for (size_t i = 0; i < runs.size(); ++i)
      runs[i].rows_file = b + std::to_string(i) + ".rows", runs[i].out_file = b + std::to_string(i) + ".out";
    run_all(runs, runner.settings);
    return Found{Pass, b};
  }, hung);
  for (size_t i = 0; i < runs.size(); ++i) {
    runs[i].rows_file = base.found + std::to_string(i) + ".rows";
    runs[i].out_file = base.found + std::to_string(i) + ".out";
    add_module_rows(runner, runs[i]);
  }

  runner.say("the window together:");
  if (none_drawn) {
    say_not_run(runner);
  } else if (open("open again")) {
    for (const RowDef* row : check_rows()) {
      if (row->on != RowOn::Window) continue;
      runner.add(row->name, runner.result(std::string("window ") + row->name, [&] { return row->window_run(w); },
                                          hung));
    }
  } else if (!notes.get("unopened").empty()) {
    runner.add("window", {Fail, "as the window was opened again, " + notes.get("unopened"), {}, {},
                          notes.get("unopened")});
  }
  close("close again");
  const int status = runner.verdict();
  for (const ModuleRun& run : runs) DeleteFileA(run.rows_file.c_str()), DeleteFileA(run.out_file.c_str());
  return status;
}
