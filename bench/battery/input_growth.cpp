// Growth over the inputs row (input_growth.h).
#include "bench/battery/input_growth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "bench/core/core.h"
#include "bench/core/variables.h"

namespace {

// 9 points, 8 intervals, evenly over the first four fifths of the row's
// time from the first ninth of them (the bench's and Wine's first
// allocations come before it): the last fifth is room for a busy machine
// that holds the process now and then, so that the last point is still
// taken. Each interval has at least kLeast evaluations, so that random
// draws visit a band of a variable (one in 25 of its range) many times
// in each, however long the machine held the process.
constexpr int kPoints = 9;
constexpr double kPointsShare = 0.8;
constexpr long kLeast = 64;
// Each variable's range in bands, and one more of values outside it.
constexpr int kBands = 24;

std::string number(double v) {
  char s[32];
  std::snprintf(s, sizeof s, std::fabs(v) >= 100 ? "%.0f" : "%.4g", v);
  return s;
}

}  // namespace

void InputGrowth::tick() {
  ++evaluations_;
  if (points_.size() >= size_t(kPoints)) return;
  const double now = now_ms();
  if (start_ < 0) start_ = now;
  const double due = start_ + 1000 * seconds_ * kPointsShare * double(points_.size() + 1) / kPoints;
  if (now >= due && evaluations_ - points_.done() >= kLeast) points_.measure(evaluations_);
}

std::string InputGrowth::finding(Gauge& g, const std::vector<uint32_t>& tokens, long cases) {
  if (points_.size() < size_t(kPoints)) return "";  // too little time to tell
  const FrameGrowth grown = points_.judge("evaluations", "an evaluation", false);
  // Only what rose at each point: a single step or a slow rise is the
  // memory row's to weigh, frame by frame.
  const std::vector<double Usage::*>& steady = grown.steady;
  if (steady.empty()) return "";
  const long measured = points_.done() - points_.done_at_first();
  std::vector<std::string> grew;
  for (double Usage::*field : steady)
    grew.push_back(std::string(measure_name(field)) + " grew by " + number(points_.last().*field - points_.first().*field) +
                   measure_unit(field));
  std::string said = join(grew, ", ", " and ") + " over " + std::to_string(measured) + " evaluations, rising at each of " +
                     std::to_string(kPoints - 1) + " measurements";

  // Each variable in each band, the others at random in their ranges: a
  // band where it grows, twice over, and not in every band, is named.
  Host& host = g.host;
  std::mt19937_64 rng(2024);
  const double rate = [&] {
    double least = 1e300;
    for (double Usage::*field : steady)
      least = std::min(least, (points_.last().*field - points_.first().*field) / double(std::max(1L, measured)));
    return least;
  }();
  const long per_band = std::clamp<long>(long(std::ceil(8 / std::max(rate, 1e-9))), 8,
                                         std::max<long>(8, cases / long(2 * (kBands + 1) * std::max<size_t>(1, tokens.size()))));
  auto range = [](uint32_t t) {
    const HostVariableInfo* v = variable_info(t);
    return std::pair<double, double>(v ? v->low : -1e6, v ? v->high : 1e6);
  };
  auto random_in = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(rng); };
  std::vector<std::string> bands;
  bool any = false;
  for (uint32_t t : tokens) {
    const auto [low, high] = range(t);
    const double width = (high - low) / kBands;
    std::vector<bool> kept(kBands + 1, true);
    for (int pass = 0; pass < 2; ++pass)
      for (int b = 0; b <= kBands; ++b) {
        if (!kept[size_t(b)]) continue;
        const Usage before = usage();
        for (long i = 0; i < per_band && !g.module.faulted; ++i) {
          for (uint32_t other : tokens) {
            const auto [l, h] = range(other);
            host.set_variable(other, random_in(l, h));
          }
          // Outside the range: beyond either end, or no number at all.
          const double outside[] = {NAN, INFINITY, -INFINITY, low - (high - low) * random_in(0.01, 100),
                                    high + (high - low) * random_in(0.01, 100), 1e300, -1e300};
          host.set_variable(t, b < kBands ? random_in(low + width * b, low + width * (b + 1))
                                          : outside[size_t(i) % std::size(outside)]);
          g.evaluate();
          host.calls.clear();
        }
        const Usage after = usage();
        bool up = false;
        for (double Usage::*field : steady) up |= after.*field > before.*field;
        kept[size_t(b)] = up;
      }
    const long count = std::count(kept.begin(), kept.end(), true);
    any |= count > 0;
    if (count == 0 || count == kBands + 1) continue;
    // The bands it grew in, those side by side as one.
    std::vector<std::string> spans;
    for (int b = 0; b < kBands; ++b) {
      if (!kept[size_t(b)] || (b > 0 && kept[size_t(b) - 1])) continue;
      int e = b;
      while (e + 1 < kBands && kept[size_t(e) + 1]) ++e;
      const double from = low + width * b, to = low + width * (e + 1);
      const std::string people = for_people(t, from);
      spans.push_back(number(from) + " to " + number(to) +
                      (people.empty() ? "" : " (" + people + " to " + for_people(t, to) + ")"));
    }
    if (kept[kBands]) spans.push_back("outside its range (beyond either end, or not a number)");
    bands.push_back(variable_label(t) + " was " + join(spans, ", ", " or "));
  }
  if (!bands.empty()) return said + ", all while " + join(bands, " and while ", " and while ");
  if (!any)
    return said + "; evaluations alone, without the clicks between, kept nothing in any band of its variables: "
                  "the clicks between may take it (the memory row clicks each area)";
  return said + ", in every band of its variables";
}
