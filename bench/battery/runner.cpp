// The runner (runner.h).
#include "bench/battery/runner.h"

#include "bench/core/command_line.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The "error" of a file whose check has not reached its verdict.
constexpr const char* kUnfinished = "the check ended before its verdict";

// The faults gauge makers meet most, by words of the bench's line, and
// what in their code most often causes each. The first that fits.
constexpr struct {
  const char* words;
  const char* cause;
} kLikelyCauses[] = {
    {"removed 0 bytes of arguments",
     "it is declared without the host's calling convention: declare it stdcall, as the frame's HOST_CALL does, "
     "so that it removes its own arguments"},
    {"bytes of arguments, not",
     "it is declared with other arguments than the host passes: declare it as the host calls it, stdcall "
     "(HOST_CALL)"},
    {"did not return within",
     "a loop that does not end for what it was given, or a wait that is never answered: bound every loop and "
     "wait, and test for infinities and NaNs before a loop"},
    {"the entry routine (DllMain) changed the FPU control word",
     "start-up code run from DllMain, often a runtime's, sets the x87 control word for its own use: keep the "
     "one it found (fnstcw) and load it back (fldcw) before DllMain returns, or leave that start-up code out"},
    {"changed the FPU control word",
     "it sets the x87 control word for its own sums: keep the host's (fnstcw) and load it back (fldcw) before "
     "returning"},
    {"left an unmasked floating-point exception pending",
     "an x87 instruction raised an exception the host has unmasked, often a conversion to an integer of a value "
     "out of range or not a number: test the value before"},
    {"floating-point invalid operation",
     "a NaN or a value out of range met an x87 instruction with \"invalid\" unmasked: most often its conversion "
     "to an integer (fistp) or an ordered compare (fcom, fcomi) of a NaN; test the value (isnan, its range) "
     "before"},
    {"did not preserve EBX, ESI, EDI and EBP",
     "code in assembly, or a routine declared with another calling convention: the host keeps its own values "
     "in those registers across the call"},
    {"left the direction flag set", "clear it (cld) before returning: the host's copies rely on it"},
    {"x87 stack",
     "a callback returns its value in ST(0), as a long double function declared HOST_CALL does, and leaves "
     "nothing else on the x87 stack"},
    {"loaded again after FreeLibrary",
     "its entry routine (DllMain) refuses a load when it finds a mark an earlier load left in the process that "
     "FreeLibrary does not take away (an environment variable, a named object, an atom): keep such state in the "
     "module's own data, which goes with it"},
    {"needle table's values do not ascend",
     "rows written out of order, two rows of one value, or a table the gauge writes into as it runs: keep "
     "each row's value above the one before it"},
    {"wrote into the host's service table",
     "the table is the host's, shared by every gauge of the panel: call through it, never write into it"},
    {"access violation", "a pointer that is null, stale, or past the end of what it points into"},
    {"illegal instruction", "a call through a bad pointer, a broken stack, or an instruction this processor lacks"},
    {"divide by zero", "a division by a value that can be zero: test it first"},
    {"stack overflow", "recursion without end, or a large array on the stack"},
};

// A fault as rows compare it: the hexadecimal values in it (control words,
// statuses, addresses) masked, places in the module ("+0x1061") kept, so
// that one fault met under two FPU states is one.
std::string fault_key(const std::string& fault) {
  // Each "0x" not preceded by '+' is copied as "0x#" and the hex digits after it are skipped;
  // every other character is copied. For example, "status 0x1A2B at g.dll+0x1061" becomes "status
  // 0x# at g.dll+0x1061", so two faults that differ only in such values get one key.
  std::string key;
  for (size_t i = 0; i < fault.size(); ++i) {
    const bool hex = fault.compare(i, 2, "0x") == 0 && (i == 0 || fault[i - 1] != '+');
    if (!hex) {
      key += fault[i];
      continue;
    }
    key += "0x#";
    // The scan stops on the first non-hex character. The --i steps back onto the last character
    // taken, so that the outer loop's ++i lands on that stopping character and copies it.
    for (i += 2; i < fault.size() && std::isxdigit(static_cast<unsigned char>(fault[i])); ++i) {}
    --i;
  }
  return key;
}

// Matches by substring in table order and returns null when no entry's words appear. Because "the
// entry routine (DllMain) changed the FPU control word" contains "changed the FPU control word",
// the more specific entry has to stay above the general one.
const char* likely_cause(const std::string& fault) {
  for (const auto& c : kLikelyCauses)
    if (fault.find(c.words) != std::string::npos) return c.cause;
  return nullptr;
}

std::string json_string(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\', out += c;
    else if (static_cast<unsigned char>(c) < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else out += c;
  }
  return out + "\"";
}

std::string json_number(double v) {
  // JSON has no NaN or infinity, so a figure that is not finite is written as null; other values
  // use 15 significant digits.
  if (!std::isfinite(v)) return "null";
  char s[32];
  std::snprintf(s, sizeof s, "%.15g", v);
  return s;
}


// The rows by result: FAIL, WARN, FAIL on a fault an earlier row met, SKIP.
struct Tally {
  // The field again counts FAIL rows that have a same_as. They are already included in failed.
  int failed = 0, warned = 0, again = 0, not_run = 0;
};
Tally tally(const std::vector<CheckRow>& rows) {
  Tally t;
  for (const CheckRow& r : rows) {
    t.failed += r.result == CheckRow::Fail, t.warned += r.result == CheckRow::Warn;
    t.again += r.result == CheckRow::Fail && !r.same_as.empty(), t.not_run += r.result == CheckRow::NotRun;
  }
  return t;
}

// The whole file, written again each time: the rows so far, the counts, and
// either the verdict they make or why the check ended without one (then
// the verdict is "not ready", whatever the rows say).
bool write_json(const std::string& path, const std::string& what, const std::string& subject,
                const std::vector<CheckRow>& rows, const std::string& error) {
  // The file is opened with "w", which truncates it, so every call leaves one complete document.
  // The call returns false when the file cannot be opened or closed.
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  const Tally t = tally(rows);
  std::fprintf(f, "{\n  \"bench\": %s,\n  %s: %s,\n  \"rows\": [\n", json_string(BENCH_VERSION).c_str(),
               json_string(what).c_str(), json_string(subject).c_str());
  for (size_t i = 0; i < rows.size(); ++i) {
    const CheckRow& r = rows[i];
    std::string figures, replay = "null";
    for (const auto& [name, value] : r.figures)
      figures += (figures.empty() ? "" : ", ") + json_string(name) + ": " + json_number(value);
    if (!r.replay.empty()) {
      std::string arguments;
      for (const std::string& a : r.replay) arguments += (arguments.empty() ? "" : ", ") + json_string(a);
      replay = "{\"command\": " + json_string(bench_command_line(r.replay)) + ", \"arguments\": [" + arguments + "]}";
    }
    // A row of several findings (the panel row's problems, a line each): a list of them.
    std::string found = json_string(r.found);
    // When found holds several lines, it is written as an array. For example, "a\nb" becomes ["a",
    // "b"].
    if (r.found.find('\n') != std::string::npos) {
      size_t at = 0;
      found = "[";
      for (size_t end; (end = r.found.find('\n', at)) != std::string::npos; at = end + 1)
        found += json_string(r.found.substr(at, end - at)) + ", ";
      found += json_string(r.found.substr(at)) + "]";
    }
    const std::string gauge = (r.module.empty() ? "" : "\"module\": " + json_string(r.module) + ", ") +
                              (r.gauge.empty() ? "" : "\"gauge\": " + json_string(r.gauge) + ", ");
    std::fprintf(f, "    {\"property\": %s, %s\"result\": \"%s\", \"found\": %s, \"figures\": {%s}, "
                 "\"replay\": %s, \"fault\": %s, \"same_fault_as\": %s}%s\n", json_string(r.name).c_str(),
                 gauge.c_str(), CheckRow::kNames[r.result], found.c_str(), figures.c_str(),
                 replay.c_str(), r.fault.empty() ? "null" : json_string(r.fault).c_str(),
                 r.same_as.empty() ? "null" : json_string(r.same_as).c_str(), i + 1 < rows.size() ? "," : "");
  }
  // The verdict is "not ready" if any row failed, any row was not run, or an error is given.
  // Warnings alone still give "ready".
  std::fprintf(f, "  ],\n  \"failed\": %d,\n  \"warnings\": %d,\n  \"not_run\": %d,\n  \"error\": %s,\n"
               "  \"verdict\": \"%s\"\n}\n", t.failed, t.warned, t.not_run, error.empty() ? "null" : json_string(error).c_str(),
               t.failed || t.not_run || !error.empty() ? "not ready" : "ready");
  return std::fclose(f) == 0;
}

}  // namespace

bool same_fault(const std::string& a, const std::string& b) {
  // Faults that are equal once their hex values are masked count as the same. Otherwise the call
  // and place are compared, then the hung call.
  if (fault_key(a) == fault_key(b)) return true;
  // "WHAT: EXCEPTION at module.dll+0x1061": the call and the place.
  auto call_and_place = [](const std::string& f) -> std::string {
    // The text before the first ": " is joined to the tail from the last " at ". For example,
    // "Update: access violation at g.dll+0x1061" becomes "Update at g.dll+0x1061". The result is
    // empty unless " at " follows the colon and "+0x" follows " at ".
    const size_t colon = f.find(": "), at = f.rfind(" at ");
    if (colon == std::string::npos || at == std::string::npos || at < colon || f.find("+0x", at) == std::string::npos)
      return "";
    return f.substr(0, colon) + f.substr(at);
  };
  // "WHAT did not return within ...": the call.
  auto hung_call = [](const std::string& f) -> std::string {
    const size_t at = f.find(" did not return within ");
    return at == std::string::npos ? "" : f.substr(0, at);
  };
  // The unary + turns both captureless lambdas into function pointers, so that the braced list has
  // a single element type. An empty part on one side never matches.
  for (auto part : {+call_and_place, +hung_call}) {
    const std::string pa = part(a);
    if (!pa.empty() && pa == part(b)) return true;
  }
  return false;
}

Runner::Runner(const CheckSettings& s, std::string what, std::string subject)
    : settings(s), what_(std::move(what)), subject_(std::move(subject)) {
  // When notes_.read() succeeds, the state is left as it was read. Otherwise it is seeded from the
  // handoff file, if there is one, and from this run's seconds and timeout.
  if (notes_.read()) return;
  CheckState& state = notes_.state();
  if (!settings.handoff.empty()) read_state(settings.handoff, state);  // what a panel's check asks
  state.seconds = settings.seconds, state.timeout_ms = settings.timeout_ms;
}

bool Runner::start() {
  // Writes a file with no rows and the unfinished error, so that a check that ends early leaves
  // "not ready". This is skipped without --json, or once lines have already been said.
  if (settings.json.empty() || notes_.state().said) return true;
  return write_json(settings.json, what_, subject_, {}, kUnfinished);
}

Found Runner::result(const CheckStep& step, const std::function<Found()>& run,
                     const std::function<Found(const std::string&, const std::string&)>& hung) {
  // A step that already has a kept Found returns it without running again. The step recorded as
  // hung gets the hung callback with what was being tried. Any other step is passed to
  // notes_.under before run. Both fresh results are kept.
  if (const Found* kept = notes_.kept(step)) return *kept;
  Found f;
  if (step == notes_.hung_step()) {
    f = hung(notes_.hung(), notes_.hung_trying());
  } else {
    notes_.under(step);
    f = run();
  }
  notes_.keep(step, f);
  return f;
}

void Runner::said() {
  // lines_ counts the lines this worker has reached, and state.said is the most any worker has
  // reached. The state is saved only when that count rises.
  ++lines_;
  CheckState& state = notes_.state();
  if (lines_ > state.said) state.said = uint32_t(lines_), notes_.save();
}

void Runner::say(const std::string& line) {
  if (lines_ + 1 > notes_.state().said) {  // else a worker before this one said it
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
  said();
}

void Runner::add(const RowDef& row, Found f, const std::string& gauge, const std::string& module) {
  // A fault an earlier row met in the same gauge is said as such; the
  // first to meet it says its likely cause.
  std::string same_as;
  // Finds the first earlier row with the same fault key, gauge and module. It follows that row's
  // same_as, so a chain of repeats always names the first row that met the fault.
  for (const CheckRow& r : rows())
    if (!f.fault.empty() && fault_key(r.fault) == fault_key(f.fault) && r.gauge == gauge && r.module == module &&
        same_as.empty())
      same_as = r.same_as.empty() ? r.name : r.same_as;
  if (!same_as.empty()) {
    f.found = "the same fault as the " + same_as + " row: " + f.found;
  } else if (const char* cause = f.fault.empty() ? nullptr : likely_cause(f.fault)) {
    // The likely cause is inserted right after the fault text inside found. If the fault text does
    // not appear verbatim there, nothing is added.
    const size_t at = f.found.find(f.fault);
    if (at != std::string::npos) f.found.insert(at + f.fault.size(), std::string(" (likely cause: ") + cause + ")");
  }
  add_ruled({row.name, f.result, f.found, gauge, f.figures, f.replay, f.fault, same_as, module});
}

void Runner::add_ruled(const CheckRow& row) {
  std::vector<CheckRow>& rows = notes_.state().rows;
  // rows_ counts the rows this worker has ruled. Only rows beyond those already stored are
  // appended, so a worker that restarts does not add a row twice.
  if (++rows_ > rows.size()) rows.push_back(row);  // else a worker before this one ruled it
  if (lines_ + 1 > notes_.state().said) {
    std::string found = row.found;  // a line each, under the first
    // Inserts 16 spaces after each newline so that later lines sit under the first. Adding 17 to
    // at steps past the newline and the inserted spaces.
    for (size_t at = 0; (at = found.find('\n', at)) != std::string::npos; at += 17) found.insert(at + 1, 16, ' ');
    std::printf("%s %-10s %s%s\n", CheckRow::kNames[row.result], row.name.c_str(),
                row.gauge.empty() ? "" : (row.gauge + ": ").c_str(), found.c_str());
    std::fflush(stdout);
  }
  said();
  write();
}

int Runner::verdict() {
  // The again count only adds a note to the reason. It does not change the exit status.
  const auto [failed, warned, again, not_run] = tally(rows());
  std::string why = std::to_string(failed) + " failed, " + std::to_string(warned) + " warnings";
  if (again) why += "; " + std::to_string(again) + " of the failures met a fault an earlier row found";
  if (not_run) why += "; " + std::to_string(not_run) + (not_run == 1 ? " row" : " rows") + " not run";
  if (!failed && !not_run)
    std::printf("verdict: ready\n");
  else
    std::printf("verdict: not ready (%s)\n", why.c_str());
  // The state is marked Verdict before write(), so that write() skips the --json file. The final
  // file, with no error, is then written explicitly.
  notes_.state().end = CheckState::Verdict;
  notes_.save();
  write();
  if (!settings.json.empty() && !write_json(settings.json, what_, subject_, rows(), "")) {
    std::fprintf(stderr, "error: cannot write the --json file %s\n", settings.json.c_str());
    return 2;
  }
  // Returns 0 when ready and 1 when not ready. It returns 2 instead when the --json file cannot be
  // written.
  return failed || not_run ? 1 : 0;
}

int Runner::stop(const std::string& error, int status) {
  std::fprintf(stderr, "error: %s\n", error.c_str());
  CheckState& state = notes_.state();
  // Setting end and error before write() makes the --json file carry this error instead of the
  // unfinished one.
  state.end = CheckState::Stopped, state.error = error;
  notes_.save();
  write();
  return status;
}

// The files at every change: the --json file (saying the check has not
// ended until it has) and the record handed back to a panel's check.
void Runner::write() const {
  const CheckState& state = notes_.state();
  // Once the verdict is reached, the --json file is no longer rewritten, so verdict()'s final file
  // stays as it is.
  if (!settings.json.empty() && state.end != CheckState::Verdict)
    write_json(settings.json, what_, subject_, state.rows, state.end == CheckState::Stopped ? state.error : kUnfinished);
  if (!settings.handoff.empty()) write_state(settings.handoff, state);
}

void check_lost(const CheckSettings& settings, const std::string& what, const std::string& subject,
                const std::string& why, const std::string& notes) {
  CheckState state;
  // Notes that decode to no rows still produce a file, with an empty row list and the lost reason.
  decode(notes, state);  // none yet: a worker lost before its first row
  state.end = CheckState::Stopped;
  // The error starts with kUnfinished and adds why. For example, a why of "the worker crashed"
  // gives "the check ended before its verdict: the worker crashed".
  state.error = std::string(kUnfinished) + ": " + why;
  if (!settings.json.empty()) write_json(settings.json, what, subject, state.rows, state.error);
  if (!settings.handoff.empty()) write_state(settings.handoff, state);
}

HandedBack handed_back(const CheckState& state, bool read, const std::string& module) {
  HandedBack back;
  back.rows = state.rows;
  // Every handed-back row is labelled with the module, whether or not the check finished.
  for (CheckRow& row : back.rows) row.module = module;
  // A check counts as ended only when its record was read and reached Verdict. A stopped or unread
  // record keeps its rows and also gets a FAIL row saying why.
  back.ended = read && state.end == CheckState::Verdict;
  if (back.ended) return back;
  const std::string why = !read                               ? "its check handed back no record of its own"
                          : state.end == CheckState::Stopped ? state.error
                                                             : std::string(kUnfinished);
  back.unfinished = {CheckRow::Fail, module + " cannot be checked: " + why, {}, {}, why};
  return back;
}

bool check_json_refused(const std::string& path, const std::string& what, const std::string& subject,
                        const std::string& error) {
  // A file with no rows and an error always carries the verdict "not ready".
  return write_json(path, what, subject, {}, error);
}
