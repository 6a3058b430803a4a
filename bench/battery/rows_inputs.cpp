// The row about what values the host hands a gauge: inputs, every value of
// every variable the gauge reads.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/battery/row.h"
#include "bench/battery/subject.h"

#include "bench/battery/fuzz.h"
#include "bench/battery/own_values.h"
#include "bench/core/variables.h"

namespace {

constexpr CheckRow::Result Pass = CheckRow::Pass;

std::vector<uint32_t> variables_used(ModuleSubject& s, size_t index, const std::vector<uint32_t>& tokens);
bool shows_without_input(ModuleSubject& s, size_t index, const std::string& fault);

Found inputs_row(ModuleSubject& s, size_t index) {
  FuzzOptions o;
  o.tokens = s.variables_read(s.gauge(index));
  const std::vector<uint32_t> used = variables_used(s, index, o.tokens);
  Gauge& g = s.gauge(index);
  const OwnValues own = own_values(g, o.tokens);
  o.own = own.tries;
  o.seconds = s.settings.seconds;
  o.trying = [&](const std::string& args) { s.trying(args); };
  const FuzzResult r = fuzz(g, o);
  // Every evaluation timed, for the cost row: its trend from the random
  // draws on.
  s.set_fact(timed_fact(index), encode(time_calls(r.timed, size_t(r.own_tried))));
  const CheckFigures figures = {{"evaluations", double(r.cases)}, {"own_values", double(own.found)}};
  if (r.failures) {
    // A fault the host's own values show too is no fault of the values
    // the fuzz happened to draw: the replay says so, and quotes none.
    const bool any = shows_without_input(s, index, r.first);
    const Gauge& now = s.module->gauge(index);  // of the load that tried it, as `g` is gone
    return any ? s.replayed(r.first, now, "", figures, "any input shows it")
               : s.replayed(r.first, now, r.replay, figures);
  }
  std::vector<std::string> read, unread;
  for (uint32_t t : o.tokens)
    (std::find(used.begin(), used.end(), t) == used.end() ? unread : read).push_back(variable_label(t));
  const std::string names = join(read, ", ", " and "), unused = join(unread, ", ", ", ");
  return {Pass, std::to_string(r.cases) + " evaluations with random " +
                    (names.empty() ? std::string("(no variables read)") : names) +
                    (r.own_given ? " and " + std::to_string(own.found) + " of its own values and their neighbours" +
                                       (r.own_tried < r.own_given
                                            ? " (" + std::to_string(r.own_tried) + " of their " +
                                                  std::to_string(r.own_given) + " tries in the time)"
                                            : "")
                                 : "") +
                    (s.clickable(g).empty() ? "" : ", with clicks between") +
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
  auto middle = [](uint32_t t) {
    const HostVariableInfo* v = variable_info(t);
    return v ? (v->low + v->high) / 2 : 0.0;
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
    for (uint32_t other : tokens) set(other, middle(other));
    const std::string held = results();
    const HostVariableInfo* v = variable_info(t);
    const double low = v ? v->low : -1e6, high = v ? v->high : 1e6;
    bool changed = false;
    for (double at : {low, high, low + (high - low) * 0.318, low + (high - low) * 0.707, middle(t)})
      if (!changed) {
        set(t, at);
        changed = results() != held;
      }
    if (changed || g.module.faulted) used.push_back(t);
  }
  return used;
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

const RowDef kInputsRow = {"inputs", "every variable it reads, fuzzed for --seconds (10)", RowOn::Gauge, true, false, inputs_row, nullptr};
