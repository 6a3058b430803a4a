#include "bench/battery/solve.h"

#include <windows.h>

#include <algorithm>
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
// Compares solved per variable at most, each with one more traced
// evaluation at its value.
constexpr size_t kSolvedPerVariable = 24;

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
  std::set<uint32_t> sites;
  host.control_word = 0;
  for (uint32_t t : tokens) {
    // A variable begun is solved to its end, so that the time a busy
    // machine takes cuts none short.
    if (g.module.faulted || (t != tokens.front() && GetTickCount() - start >= DWORD(seconds * 1000))) break;
    for (uint32_t u : tokens) host.set_variable(u, variable_range(u).middle());
    // One traced evaluation at x, its compares added to those seen; false
    // when it met a fault.
    std::map<Key, std::vector<Point>> seen;
    std::vector<TracedCompare> compares;
    auto trace_at = [&](double x) {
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
      for (const TracedCompare& c : compares) {
        sites.insert(c.site);
        if (c.visit < kVisits) seen[key_of(c)].push_back({x, c.a, c.b});
      }
      out.compares = long(sites.size());
      if (host.problems.size() == problems) return true;
      out.fault = host.problems[problems];
      out.replay = args;
      return false;
    };
    const ValueRange range = variable_range(t);
    for (double f : kProbes)
      if (!trace_at(range.at(f))) return out;
    // Each value solved first, the values beside them after; no two alike,
    // by their bits.
    std::vector<double>& tries = out.tries[t];
    std::vector<double> beside;
    std::set<uint64_t> have;
    auto add = [&](std::vector<double>& to, double y) {
      if (!std::isfinite(y) || !have.insert(std::bit_cast<uint64_t>(y)).second) return;
      to.push_back(y);
      out.solved += &to == &tries;
    };
    // A compare met only near another's value (the second bound of a
    // band) is solved in a second round, from the evaluations at the
    // values of the first.
    std::set<Key> done;
    for (int round = 0; round < 2; ++round) {
      std::vector<std::pair<Key, Line>> fresh;
      for (auto& [key, points] : seen) {
        Line line;
        std::sort(points.begin(), points.end(), [](const Point& p, const Point& q) { return p.x < q.x; });
        if (done.size() < kSolvedPerVariable && !done.count(key) && fit(points, std::get<2>(key), line))
          fresh.push_back({key, line}), done.insert(key);
      }
      for (const auto& [key, line] : fresh) {
        const double root = double(line.root());
        // What the compare gives at its root: rounding places a float's
        // root a hair off, and the line through points far apart places an
        // integer's to within a unit or two.
        add(tries, root);
        if (!trace_at(root)) return out;
        long double at = 0;
        for (const TracedCompare& c : compares)
          if (key_of(c) == key) {
            at = c.a - c.b;
            break;
          }
        if (!std::get<2>(key)) {
          const double again = double(root - at / line.slope);
          for (double y : {root, again})
            for (double z : {std::nextafter(y, -INFINITY), std::nextafter(y, INFINITY), again}) add(beside, z);
          continue;
        }
        // An integer: from the one at the root, whole steps of the line
        // reach the integer compared with and its neighbours, each at three
        // places within its span (for truncation either way, or rounding).
        for (int target : {0, -1, 1})
          for (long double part : {0.0L, -0.5L, 0.5L})
            add(target == 0 && part == 0 ? tries : beside, double(root + (target + part - at) / line.slope));
      }
    }
    tries.insert(tries.end(), beside.begin(), beside.end());
  }
  return out;
}
