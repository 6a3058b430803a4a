// A module on the bench for its rows (subject.h).
#include "bench/battery/subject.h"

#include "bench/core/command_line.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "bench/core/supervisor.h"

std::string hex8(uint32_t v) {
  char s[16];
  std::snprintf(s, sizeof s, "%08X", v);
  return s;
}

RecordWatch::RecordWatch(Gauge& g) : gauge_(g) {
  for (const RecordProblem& p : g.record_problems()) at_start_.push_back(p.record);
}

std::string RecordWatch::broken() {
  if (said_) return "";
  for (const RecordProblem& p : gauge_.record_problems())
    if (std::find(at_start_.begin(), at_start_.end(), p.record) == at_start_.end()) return said_ = true, p.line;
  return "";
}

ModuleSubject::ModuleSubject(std::string p, std::vector<std::string> g, Runner& runner)
    : path(std::move(p)), only(std::move(g)), settings(runner.settings), runner_(runner) {}

ModuleSubject::~ModuleSubject() {
  close();
  for (const std::string& copy : copies_) DeleteFileA(copy.c_str());  // those still loaded stay
}

void ModuleSubject::close() {
  if (!one_load.empty() && module && !module->faulted) return;  // its one load in this process stays
  if (module && module->faulted) keep_loaded = true;
  if (module && keep_loaded) module->faulted = true;  // not unloaded
  module = nullptr;
  gauges.clear();
  host.reset();
}

LoadResult ModuleSubject::open(bool away, int alone) {
  if (!one_load.empty() && module && !module->faulted) {
    for (Gauge* g : gauges) g->routine(Routine::Uninstall);  // the panel closed
    gauges.clear();
    host->control_word = 0;
    host->evaluate_on_update = true;
    for (double& v : host->variables) v = 0;
    seen = host->problems.size();
    install(alone);  // and opened again
    LoadResult again;
    again.status = LoadResult::Loaded;
    again.module = module;
    return again;
  }
  close();
  std::string file = path;
  if (keep_loaded) {
    file = module_copy_path("check", copies_.size() + 1);
    if (CopyFileA(path.c_str(), file.c_str(), FALSE)) copies_.push_back(file);
  }
  host = std::make_unique<Host>();
  host->timeout_ms = settings.timeout_ms;
  seen = 0;
  // Named in what it reports as the user's file.
  // Its one load is moved off its base where it can be, for the
  // relocation row. One with no relocations finds its base taken, as in a
  // full panel: Windows refuses it on every machine, not only where
  // something of the process happens to lie there.
  LoadResult loaded = host->load(file, {.reserve_preferred_base = away || !pe.reloc_size || !one_load.empty(),
                                        .name = path.substr(path.find_last_of("/\\") + 1)});
  if (!loaded) return loaded;
  module = loaded.module;
  if (checked.empty()) {  // the first load: which gauges are checked
    for (const std::string& name : only)
      if (!module->find_gauge(name)) return loaded;  // none checked: the check names the one missing
    for (size_t i = 0; i < module->gauges.size(); ++i)
      if (only.empty() || std::any_of(only.begin(), only.end(), [&](const std::string& name) {
            return module->find_gauge(name) == &module->gauge(i);
          }))
        checked.push_back(i);
    if (checked.empty()) return loaded;
  }
  install(alone);
  return loaded;
}

void ModuleSubject::install(int alone) {
  for (size_t i : checked) {
    if (alone >= 0 && i != size_t(alone)) continue;
    gauges.push_back(&module->gauge(i));
    gauges.back()->install();
  }
  host->calls.clear();
}

Gauge& ModuleSubject::gauge(size_t index) {
  open(moved);
  seen = host->problems.size();
  return module->gauge(index);
}

std::string ModuleSubject::new_problem() const {
  return host->problems.size() > seen ? host->problems[seen] : "";
}

void ModuleSubject::begin_row() {
  frames_ = 0;
  inputs_noted_ = false;
}

void ModuleSubject::counted_update() {
  ++frames_;
  if (!inputs_noted_) trying("@" + std::to_string(frames_));
}

void ModuleSubject::frame(Gauge& g) {
  counted_update();
  g.routine(Routine::Update);
  host->calls.clear();
}

std::vector<MouseArea*> ModuleSubject::clickable(Gauge& g) {
  std::vector<MouseArea*> out;
  for (MouseArea* m : g.mouse_areas())
    if (m->kind == Child && mouse_event_for(*m) && m->handler) out.push_back(m);
  return out;
}

std::vector<uint32_t> ModuleSubject::variables_read(Gauge& g) {
  host->calls.clear();
  counted_update();
  g.routine(Routine::Update);
  for (MouseArea* m : clickable(g)) {
    g.click_area(m, m->x, m->y);
    g.click_area(m, m->x, m->y);  // twice: as it was
  }
  const std::vector<uint32_t> tokens = g.variables_read();
  host->calls.clear();
  return tokens;
}

std::string ModuleSubject::module_arg(const Gauge& g) const {
  return g.module.gauges.size() > 1 ? path + "!" + g.name() : path;
}

std::vector<std::string> ModuleSubject::installed_beside(const Gauge& g) const {
  std::vector<std::string> names;
  for (const Gauge* other : gauges)
    if (&other->module == &g.module && other != &g) names.push_back(other->name());
  return names;
}

namespace {

// Whether a bench dump with `arguments`, run as a program of its own (its
// own supervisor and worker, as a person's paste runs it), meets `fault`:
// Not when it ran to its end without it; Unknown when it never got there
// (Wine could not start it, on a machine loaded to the hilt), twice.
enum class Met { Yes, Not, Unknown };
Met met_in_fresh_worker(const std::vector<std::string>& arguments, const std::string& fault) {
  std::string command;
  for (const std::string& a : arguments) command += " \"" + a + "\"";
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::string out_file = module_copy_path("replay", 0, ".txt");
    if (HANDLE process = start_bench(command, out_file)) {
      WaitForSingleObject(process, INFINITE);  // its own supervisor ends a call that does not return
      CloseHandle(process);
    }
    const std::string text = read_file(out_file);
    DeleteFileA(out_file.c_str());
    std::istringstream lines(text);
    bool ended = false;
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("fault: ", 0) == 0 && same_fault(line.substr(7), fault)) return Met::Yes;
      ended = ended || line == "no faults" || line == "FAULTS FOUND" || line.rfind("error: ", 0) == 0;
    }
    if (ended) return Met::Not;
  }
  return Met::Unknown;
}

}  // namespace

Found ModuleSubject::replayed(const std::string& problem, const Gauge& g, const std::string& args,
                              CheckFigures figures, const char* lead, const std::string& context,
                              std::string fault) const {
  if (fault.empty()) fault = problem;
  // In its words (after `lead`) as a shell takes them, and as arguments.
  Found f{CheckRow::Fail, "", std::move(figures), {"dump", module_arg(g)}, fault};
  const std::vector<std::string> beside = installed_beside(g);
  if (!beside.empty()) f.replay.push_back("--with"), f.replay.push_back(join(beside, ",", ","));
  // A call's time limit other than the bench's own, as the check had it:
  // a hang found under --timeout 1 replays under it.
  if (settings.timeout_ms != CheckSettings{}.timeout_ms)
    f.replay.push_back("--timeout"), f.replay.push_back(std::to_string(std::max<uint32_t>(1, settings.timeout_ms / 1000)));
  std::istringstream words(args);
  for (std::string w; words >> w;) f.replay.push_back(w);
  std::string said = context;
  if (!beside.empty())
    said += (said.empty() ? "" : ", ") + std::string("with ") + join(beside, ", ", " and ") + " installed beside it";
  if (!said.empty()) said += "; ";
  switch (met_in_fresh_worker(f.replay, fault)) {
    case Met::Not:
      f.found = problem + "; " + said + "the replay did not reproduce it in a fresh worker (it tried: " +
                bench_command_line(f.replay) + ")";
      f.replay.clear();
      return f;
    case Met::Unknown:
      f.found = problem + "; " + said + "not tried in a fresh worker (none would start); " + lead + ": " +
                bench_command_line(f.replay);
      return f;
    case Met::Yes:
      break;
  }
  f.found = problem + "; " + said + "reproduced in a fresh worker; " + lead + ": " + bench_command_line(f.replay);
  return f;
}

Found ModuleSubject::hang(size_t index, const std::string& call, const std::string& tried) {
  Found f{CheckRow::Fail, call, {}, {}, call};
  const Gauge* g = module && index < module->gauges.size() ? &module->gauge(index) : nullptr;
  if (!g || tried.empty()) return f;  // in a row that tries what no dump can
  if (tried.rfind('@', 0) == 0) {
    // The updates before it, with the host's own values, as updates=N.
    const std::string n = tried.substr(1);
    const std::string before = n == "1" ? "" : " updates=" + std::to_string(std::stol(n) - 1);
    f = replayed(call + (n == "1" ? " at its first update, with the host's own values"
                                  : " at update " + n + " of the row, with the host's own values (the updates before returned)"),
                 *g, before, {}, "replay", "", call);
  } else {
    f = replayed(call, *g, tried, {});
  }
  return f;
}

std::string ModuleSubject::linkage_problem(size_t index) const {
  auto lower = [](std::string text) {
    for (char& c : text) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
  };
  const Gauge& g = module->gauge(index);
  for (size_t j = 0; j < module->gauges.size(); ++j) {
    const Gauge& other = module->gauge(j);
    if (j == index) continue;
    const std::string places = "gauges " + std::to_string(std::min(index, j) + 1) + " and " +
                               std::to_string(std::max(index, j) + 1) + " of Linkage's list";
    if (other.header == g.header)
      return "Linkage lists the header of " + g.name() + " twice, as " + places +
             ": the host would install one gauge's records as two gauges";
    if (lower(other.name()) == lower(g.name()))
      return places + " are two gauges both named \"" + module->gauge(std::min(index, j)).name() + "\" and \"" +
             module->gauge(std::max(index, j)).name() + "\": a panel.cfg line reaches only the first, gauge " +
             std::to_string(std::min(index, j) + 1);
  }
  return "";
}

std::string ModuleSubject::not_run() const {
  return "not run: " + (not_loaded.empty() ? "the module does not load"
                                           : not_loaded_why + " (the " + not_loaded_row->name + " row says why)");
}
