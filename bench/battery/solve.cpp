#include "bench/battery/solve.h"

#include <windows.h>

#include <bit>
#include <cmath>
#include <set>
#include <tuple>

#include "bench/battery/fuzz.h"
#include "bench/core/compare_trace.h"
#include "bench/core/gauge.h"
#include "bench/core/module.h"
#include "bench/core/variables.h"

namespace {

// Instructions stepped in one traced evaluation: a gauge's callbacks run a
// few hundred; a long loop is cut, and what it compared before is kept.
constexpr long kStepsPerEvaluation = 4000;
// Where in a variable's range the traced evaluations hold it: apart, and
// no round fraction of the range, so that no compare meets its other
// operand by chance.
constexpr double kProbes[] = {0.3183098861837907, 0.5772156649015329, 0.8414709848078965};
// A compare met again and again (a loop) is solved for its first visits.
constexpr uint32_t kVisits = 4;
// Compares solved per variable, and traced evaluations to place an
// integer compare's value, at most.
constexpr size_t kSolvedPerVariable = 24;
constexpr long kPlacingsPerVariable = 8;

// One compare's operands at one value of the variable.
struct Point {
  long double x, a, b;
};
using Key = std::tuple<uint32_t, uint32_t, bool>;  // site, visit, integer
Key key_of(const TracedCompare& c) { return {c.site, c.visit, c.integer}; }

// The difference of the operands, a - b, along a line in the value,
// through the points far apart, the others on it within what rounding or
// truncation to an integer makes. False when it is no line, or flat.
struct Line {
  long double slope = 0, at_zero = 0;
  long double root() const { return -at_zero / slope; }
};
bool fit(const std::vector<Point>& points, bool integer, Line& line) {
  if (points.size() < 2) return false;
  const Point &p = points.front(), &q = points.back();
  if (p.x == q.x) return false;
  line.slope = ((q.a - q.b) - (p.a - p.b)) / (q.x - p.x);
  line.at_zero = (p.a - p.b) - line.slope * p.x;
  if (line.slope == 0 || !std::isfinite(line.slope) || !std::isfinite(line.at_zero)) return false;
  for (const Point& m : points) {
    const long double off = std::fabs((m.a - m.b) - (line.slope * m.x + line.at_zero));
    const long double room = integer ? 2.0L : 1e-12L * (std::fabs(m.a) + std::fabs(m.b) + 1e-300L);
    if (!(off <= room)) return false;
  }
  return std::isfinite(line.root());
}

}  // namespace

SolvedValues solve_compares(Gauge& g, const std::vector<uint32_t>& tokens, double seconds,
                            const std::function<void(const std::string&)>& trying) {
  Host& host = g.host;
  SolvedValues out;
  const DWORD start = GetTickCount();
  auto time_left = [&] { return seconds <= 0 || GetTickCount() - start < DWORD(seconds * 1000); };
  auto middle = [](uint32_t t) {
    const HostVariableInfo* v = variable_info(t);
    return v ? (v->low + v->high) / 2 : 0.0;
  };
  std::set<uint32_t> sites;
  host.control_word = 0;
  for (uint32_t t : tokens) {
    if (g.module.faulted || !time_left()) break;
    for (uint32_t u : tokens) host.set_variable(u, middle(u));
    // One traced evaluation at x: its compares, or none after a fault.
    auto traced = [&](double x, std::vector<TracedCompare>& compares) {
      host.set_variable(t, x);
      std::string args;
      for (uint32_t u : tokens) args += " " + variable_label(u) + "=" + exact_number(host.variables[u & 255]);
      trying(args);
      const size_t problems = host.problems.size();
      start_compare_trace(g.module, kStepsPerEvaluation);
      g.evaluate();
      compares = end_compare_trace();
      host.calls.clear();
      ++out.evaluations;
      for (const TracedCompare& c : compares) sites.insert(c.site);
      if (host.problems.size() == problems) return true;
      out.fault = host.problems[problems];
      out.replay = args;
      return false;
    };
    const HostVariableInfo* v = variable_info(t);
    const double low = v ? v->low : -1e6, high = v ? v->high : 1e6;
    std::map<Key, std::vector<Point>> seen;
    std::vector<TracedCompare> compares;
    for (double f : kProbes) {
      const double x = low + (high - low) * f;
      if (!traced(x, compares)) return out;
      for (const TracedCompare& c : compares)
        if (c.visit < kVisits) seen[key_of(c)].push_back({x, c.a, c.b});
    }
    // Each value solved first, the values beside them after.
    std::vector<double> first, beside;
    long placings = 0;
    size_t solved = 0;
    for (const auto& [key, points] : seen) {
      const bool integer = std::get<2>(key);
      Line line;
      if (solved == kSolvedPerVariable || !fit(points, integer, line)) continue;
      const double root = double(line.root());
      if (!std::isfinite(root)) continue;
      ++solved;
      if (!integer) {
        first.push_back(root);
        beside.push_back(std::nextafter(root, -INFINITY));
        beside.push_back(std::nextafter(root, INFINITY));
        continue;
      }
      // An integer compare: the line through a few points far apart
      // places its integer to within a unit or two. One more evaluation
      // at the root gives the integer there; from it, whole steps of the
      // line reach the integer compared with and its neighbours, each at
      // three places within its span, for truncation either way or
      // rounding.
      long double x = root, at = 0;
      if (placings < kPlacingsPerVariable && time_left()) {
        ++placings;
        if (!traced(root, compares)) return out;
        for (const TracedCompare& c : compares)
          if (key_of(c) == key) {
            at = c.a - c.b;
            break;
          }
      }
      for (int target : {0, -1, 1})
        for (long double part : {0.0L, -0.5L, 0.5L}) {
          const double y = double(x + (target + part - at) / line.slope);
          (target == 0 && part == 0 ? first : beside).push_back(y);
        }
    }
    // No two alike, by their bits.
    std::set<uint64_t> have;
    std::vector<double>& tries = out.tries[t];
    for (const std::vector<double>* list : {&first, &beside})
      for (double y : *list)
        if (std::isfinite(y) && have.insert(std::bit_cast<uint64_t>(y)).second) {
          tries.push_back(y);
          out.solved += list == &first;
        }
  }
  out.compares = long(sites.size());
  return out;
}
