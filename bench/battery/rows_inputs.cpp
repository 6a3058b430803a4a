// The row about what values the host hands a gauge: inputs, every value of
// every variable the gauge reads.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/battery/row.h"
#include "bench/battery/subject.h"

#include "bench/battery/fuzz.h"
#include "bench/battery/input_growth.h"
#include "bench/battery/replay.h"
#include "bench/battery/own_values.h"
#include "bench/battery/solve.h"
#include "bench/core/variables.h"

namespace {

constexpr CheckRow::Result Pass = CheckRow::Pass;

std::vector<uint32_t> variables_used(ModuleSubject& s, size_t index, const std::vector<uint32_t>& tokens);
bool shows_without_input(ModuleSubject& s, size_t index, const std::string& fault);
std::pair<std::string, long> shortest_replay(ModuleSubject& s, size_t index, const FuzzResult& r);

Found inputs_row(ModuleSubject& s, size_t index) {
  FuzzOptions o;
  o.tokens = s.variables_read(s.gauge(index));
  const std::vector<uint32_t> used = variables_used(s, index, o.tokens);
  Gauge& g = s.gauge(index);
  const OwnValues own = own_values(g, o.tokens);
  o.trying = [&](const std::string& args) { s.trying(args); };
  // Its records after every evaluation: a gauge may write into them as it
  // runs (cheap beside an evaluation). The first broken, with its values.
  RecordWatch watch(g);
  std::string broke;
  long broke_at = 0;
  long traced = 0;  // the evaluations the solving made first, on the same load
  std::vector<uint64_t> broke_values;
  uint16_t broke_control = 0;
  // Memory, measured at a few points of the row (input_growth.h).
  InputGrowth growth(0);
  o.check = [&](Gauge&, long evaluation) {
    growth.tick();
    std::string line = watch.broken();
    if (!line.empty()) {
      broke = line, broke_at = traced + evaluation, broke_control = s.host->control_word;
      for (uint32_t t : o.tokens) broke_values.push_back(std::bit_cast<uint64_t>(s.host->variables[t & 255]));
    }
    return line;
  };
  // The values it computes, solved from the compares it makes, in a
  // quarter of the time; tried first, before its own values, in the rest.
  const DWORD start = GetTickCount();
  const SolvedValues solved = solve_compares(g, o.tokens, s.settings.seconds / 4, o.trying);
  const double spent = (GetTickCount() - start) / 1000.0;
  FuzzResult r;
  o.seconds = std::max(s.settings.seconds - spent, s.settings.seconds / 4);
  growth = InputGrowth(o.seconds);
  if (solved.fault.empty()) {
    o.own = solved.tries;
    for (const auto& [token, tries] : own.tries) o.own[token].insert(o.own[token].end(), tries.begin(), tries.end());
    traced = solved.evaluations;
    r = fuzz(g, o);
    r.first_at += traced;  // counted from the load, as the gauge counts its calls
  } else {
    // Met in a traced evaluation, the last the solving made.
    r.failures = 1, r.first = solved.fault, r.replay = solved.replay;
    r.cases = r.first_at = solved.evaluations;
  }
  // Every evaluation timed, for the cost row: its trend from the random
  // draws on.
  s.keep_timed(index, time_calls(r.timed, size_t(r.own_tried)));
  const CheckFigures figures = {{"evaluations", double(r.cases)},
                                {"own_values", double(own.found)},
                                {"compares_traced", double(solved.compares)},
                                {"values_solved", double(solved.solved)}};
  if (r.failures && r.first == broke) {
    // Replayed when one evaluation with its values, on a fresh load, breaks
    // it again, as bench dump does; else it needed what came before.
    Gauge& again = s.gauge(index);
    RecordWatch fresh(again);
    for (size_t i = 0; i < o.tokens.size(); ++i) {
      const double value = std::bit_cast<double>(broke_values[i]);
      s.host->set_variable(o.tokens[i], value);
    }
    s.host->control_word = broke_control;
    again.evaluate();
    s.host->control_word = 0;
    s.host->calls.clear();
    const std::string when = " (sound at load; broken at evaluation " + std::to_string(broke_at) + " of the inputs row";
    if (fresh.broken() != broke)
      return {CheckRow::Fail,
              broke + when + ", after what the evaluations before did: one evaluation with its values alone, on "
                             "a fresh load, leaves it sound)",
              figures, {}, broke};
    // Its fault is the record's line alone, as a replay's dump says it.
    return s.replayed(broke + when + ")", s.module->gauge(index), r.values, figures, "replay", "", broke);
  }
  if (r.failures) {
    // A fault the host's own values show too is no fault of the values
    // the fuzz happened to draw: the replay says so, and quotes none.
    const bool any = shows_without_input(s, index, r.first);
    const std::string at = "at evaluation " + std::to_string(r.first_at) + " of the load";
    if (any) return s.replayed(r.first, s.module->gauge(index), "", figures, "any input shows it", at);
    const auto [args, updates] = shortest_replay(s, index, r);
    const Gauge& now = s.module->gauge(index);  // of the latest load, as `g` is gone
    return s.replayed(r.first, now, args, figures, "replay",
                      at + (updates > 1 ? ", which its replay reaches in " + std::to_string(updates) + " updates" : ""));
  }
  if (const std::string grew = growth.finding(g, r.tokens, r.cases); !grew.empty())
    return {CheckRow::Fail, grew, figures};
  // Those read only in a state the fuzz reached, said with the evaluation
  // they were first read in.
  std::vector<std::string> read, unread, later;
  for (uint32_t t : r.tokens) {
    if (const auto it = r.first_read.find(t); it != r.first_read.end())
      later.push_back(variable_label(t) + " (first read at evaluation " + std::to_string(it->second + 1) + ")");
    else
      (std::find(used.begin(), used.end(), t) == used.end() ? unread : read).push_back(variable_label(t));
  }
  read.insert(read.end(), later.begin(), later.end());
  const std::string names = join(read, ", ", " and "), unused = join(unread, ", ", ", ");
  return {Pass, std::to_string(r.cases) + " evaluations with random " +
                    (names.empty() ? std::string("(no variables read)") : names) +
                    (r.own_given ? " and " + std::to_string(own.found) + " of its own values and their neighbours" +
                                       (r.own_tried < r.own_given
                                            ? " (" + std::to_string(r.own_tried) + " of their " +
                                                  std::to_string(r.own_given) + " tries in the time)"
                                            : "")
                                 : "") +
                    ", " + std::to_string(solved.compares) + " compares traced, " + std::to_string(solved.solved) +
                    " values solved" + (s.clickable(g).empty() ? "" : ", with clicks between") +
                    ", under random host FPU states: no fault, every text in its buffer" +
                    (unused.empty() ? "" : " (its records also name " + unused + ", whose value changed nothing)"),
          figures};
}
// Of the variables a gauge's records name or it asks for, those whose
// value changes what a callback gives: each alone through its range,
// the others held, on a fresh load (a gauge that moves on its own is
// taken to read them all).
std::vector<uint32_t> variables_used(ModuleSubject& s, size_t index, const std::vector<uint32_t>& tokens) {
  Gauge& g = s.gauge(index);
  auto results = [&] {
    g.evaluate();
    g.evaluate();  // the second: after what the first left
    s.host->calls.clear();
    std::string out;
    for (const Reading& r : g.readings) {
      out.append(reinterpret_cast<const char*>(r.call.st0), 10);
      out += r.text + '\n';
    }
    return out;
  };
  std::vector<uint32_t> used;
  std::map<uint32_t, std::string> values;  // as bench dump takes them
  s.notes_inputs();
  for (uint32_t t : tokens) {
    auto set = [&](uint32_t token, double value) {
      s.host->set_variable(token, value);
      values[token] = " " + variable_label(token) + "=" + exact_number(value);
      std::string args;
      for (uint32_t u : tokens) args += values[u];
      s.trying(args);
    };
    for (uint32_t other : tokens) set(other, variable_range(other).middle());
    const std::string held = results();
    const ValueRange range = variable_range(t);
    bool changed = false;
    for (double at : {range.low, range.high, range.at(0.318), range.at(0.707), range.middle()})
      if (!changed) {
        set(t, at);
        changed = results() != held;
      }
    if (changed || g.module.faulted) used.push_back(t);
  }
  return used;
}
// The bench dump arguments that meet the fault the fuzz found on a fresh
// load, and the updates they run: the latest clicks and the failing values
// when they do; else the fewest of the evaluations before that meet it,
// shortened. The fuzz's own arguments when neither meets it here.
std::pair<std::string, long> shortest_replay(ModuleSubject& s, size_t index, const FuzzResult& r) {
  auto meets = [&](const Replay& replay) {
    Gauge& fresh = s.gauge(index);
    return run_replay(fresh, replay) && same_fault(s.new_problem(), r.first);
  };
  // Some seconds at most (a fresh load each try), and no more tries than
  // make a short replay.
  constexpr int kTries = 60;
  const uint32_t deadline = GetTickCount() + uint32_t(std::max(10.0, s.settings.seconds) * 1000);
  Replay best = meets(r.recent) ? shorten_replay(r.recent, meets, kTries, deadline) : Replay{};
  if (best.empty()) best = shorten_replay(r.history, meets, kTries, deadline);
  if (best.empty()) return {r.replay, 1};
  return {replay_arguments(best), replay_updates(best)};
}
// Whether a fresh load meets `fault` in one evaluation with the host's
// own values and FPU state.
bool shows_without_input(ModuleSubject& s, size_t index, const std::string& fault) {
  Gauge& g = s.gauge(index);
  g.evaluate();
  s.host->calls.clear();
  return s.new_problem() == fault;
}

}  // namespace

const RowDef kInputsRow = {"inputs", "every variable it reads, its own values and those its compares solve for, then fuzzed for --seconds", RowOn::Gauge, true, false, inputs_row, nullptr};
