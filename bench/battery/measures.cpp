// The frame measures (measures.h).
#include "bench/battery/measures.h"

#include <algorithm>
#include <x86intrin.h>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/core/core.h"

double now_ms() {
  static const double per_tick = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return 1000.0 / double(f.QuadPart);
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return per_tick * double(t.QuadPart);
}

bool slower_than_host(int frames, long over, double elapsed_ms) {
  return elapsed_ms > kHostFramePeriodMs * (frames + 8) || over >= kRepeatedFrames;
}

Usage usage() {
  Usage u;
  HANDLE heaps[64];
  const DWORD count = GetProcessHeaps(64, heaps);
  for (DWORD i = 0; i < count && i < 64; ++i) {
    if (!HeapLock(heaps[i])) continue;
    PROCESS_HEAP_ENTRY entry = {};
    while (HeapWalk(heaps[i], &entry))
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) u.heap += entry.cbData;
    HeapUnlock(heaps[i]);
  }
  MEMORY_BASIC_INFORMATION m;
  for (char* p = nullptr; VirtualQuery(p, &m, sizeof m) == sizeof m; p = static_cast<char*>(m.BaseAddress) + m.RegionSize) {
    if (m.State == MEM_COMMIT && m.Type == MEM_PRIVATE) u.committed += double(m.RegionSize);
    if (static_cast<char*>(m.BaseAddress) + m.RegionSize < p) break;
  }
  // Wine answers 0 to both counts; there the handles in use are counted
  // one by one (a GDI object by its index alone, as Wine takes it).
  u.gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (!u.gdi)
    for (uintptr_t index = 0x20; index < 0x10000; ++index)
      u.gdi += GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0;
  u.user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  DWORD handles = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &handles) && handles) {
    u.handles = handles;
  } else {
    // Wine gives out the lowest free handle, so those in use lie together
    // at the bottom: counted up to 256 free ones in a row, as each costs a
    // call to the server (the whole range took a second under emulation).
    for (uintptr_t h = 4, unused = 0; h < 0x10000 && unused < 256; h += 4) {
      const bool open = GetHandleInformation(reinterpret_cast<HANDLE>(h), &handles);
      u.handles += open;
      unused = open ? 0 : unused + 1;
    }
  }
  return u;
}

namespace {

// A measure, as each point of the frames sees it.
struct Measure {
  const char* what;    // in a sentence
  const char* name;    // in a list of those that did not grow
  double Usage::*field;
  bool bytes;
  const char* figure;  // its figures: <figure>_per_frame, _per_hour
  const char* rises;   // the figure for the measurements it rose at
};
constexpr Measure kMeasures[] = {
    {"the process heap", "heap", &Usage::heap, true, "heap_bytes", "heap_rises"},
    {"committed memory", "committed memory", &Usage::committed, true, "committed_bytes", "committed_rises"},
    {"GDI objects", "GDI objects", &Usage::gdi, false, "gdi_objects", "gdi_objects_rises"},
    {"USER objects", "USER objects", &Usage::user, false, "user_objects", "user_objects_rises"},
    {"open handles", "handles", &Usage::handles, false, "handles", "handles_rises"}};


std::string number(const char* format, double value) {
  char out[160];
  std::snprintf(out, sizeof out, format, value);
  return out;
}

}  // namespace

std::string join(const std::vector<std::string>& items, const char* between, const char* last) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i == 0 ? "" : i + 1 == items.size() ? last : between) + items[i];
  return out;
}

const char* measure_name(double Usage::*field) {
  for (const Measure& m : kMeasures)
    if (m.field == field) return m.what;
  return "";
}

const char* measure_unit(double Usage::*field) {
  for (const Measure& m : kMeasures)
    if (m.field == field) return m.bytes ? " bytes" : "";
  return "";
}

void GrowthPoints::measure(long done) {
  // Room made before the first: nothing of ours on the heap in between.
  if (at_.empty()) at_.reserve(64), done_.reserve(64);
  at_.push_back(usage());
  done_.push_back(done);
}

FrameGrowth GrowthPoints::judge(const std::string& unit, const std::string& a_step, bool hourly, int gauges) const {
  using R = FrameGrowth::Result;
  const int intervals = int(at_.size()) - 1;
  const long frames = done() - done_at_first();
  const bool of_frames = unit == "frames";
  // Much taken and none of it given back: a heap's committed memory goes
  // up and down by 64 KiB as it grows and shrinks, and a window of many
  // gauges has as many one-time allocations.
  const double kept_bytes = std::max(16384.0 * gauges, 8.0 * double(frames) * gauges);
  FrameGrowth out{R::Pass, "", {{of_frames ? "frames" : "count", double(frames)}, {"points", double(at_.size())},
                               {"kept_bytes_fail", kept_bytes}}, {}, {}, kept_bytes};
  if (intervals < 1) {
    out.found = "nothing measured";
    return out;
  }
  const std::string later = " of the " + std::to_string(intervals) + " measurements after the first";
  std::vector<std::string> failed, warned, still, back, not_counted;
  for (const Measure& m : kMeasures) {
    const double grew = at_.back().*m.field - at_.front().*m.field;
    const double per_frame = frames ? grew / double(frames) : 0;
    // The measurements at which it rose above every one before, and
    // whether it ever gave back.
    int rises = 0, last_rise = 0, top = 0;
    bool fell = false;
    for (int i = 1; i <= intervals; ++i) {
      if (at_[i].*m.field > at_[top].*m.field) top = i, ++rises, last_rise = i;
      fell |= at_[i].*m.field < at_[i - 1].*m.field;
    }
    out.figures.push_back({std::string(m.figure) + "_per_" + (of_frames ? "frame" : "step"), per_frame});
    if (hourly) out.figures.push_back({std::string(m.figure) + "_per_hour", per_frame * kFramesAnHour});
    out.figures.push_back({m.rises, double(rises)});
    const char* u = m.bytes ? " bytes" : "";
    const std::string what = m.what;
    const std::string by = number("by %.0f", grew) + u + " over " + std::to_string(frames) + " " + unit;
    const char* fine = per_frame >= 1000 ? "%.0f" : "%.3g";  // 65536 bytes, not 6.55e+04
    const std::string rate = number(fine, per_frame) + u + " " + a_step +
                             (hourly ? ", about " + number("%.0f", per_frame * kFramesAnHour) + u +
                                           " an hour at the host's " + number("%.0f", 1000 / kHostFramePeriodMs) +
                                           " frames a second"
                                     : "");
    const bool steady = intervals >= 2 && rises == intervals;
    const bool big = !fell && grew >= (m.bytes ? out.kept_bytes : std::max<double>(8, double(frames) / 4));
    if (steady || big) out.failed.push_back(m.field);
    if (steady) out.steady.push_back(m.field);
    if (steady)
      failed.push_back(what + " grew at each of " + std::to_string(intervals) + " measurements, " + by + " (" + rate +
                       ")");
    else if (big)
      failed.push_back(what + " grew " + by + " (" + number(fine, per_frame) + u + " " + a_step + "), rising at " +
                       std::to_string(rises) + later);
    else if (grew > 0 && rises > 1)
      warned.push_back(what + " grew " + by + ", rising at " + std::to_string(rises) + later +
                       " but not at each: it may be a slow leak, or a cache filling (" + rate + ", if it goes on)");
    else if (grew > 0 && fell)
      not_counted.push_back(what + " went up and down, by up to " + number("%.0f", at_[top].*m.field - at_[0].*m.field) +
                            u + ", and ended " + number("%.0f", grew) + u +
                            " above the start: given back at least once, so not counted as a leak");
    else if (grew > 0)
      not_counted.push_back(what + " grew " + by + ", all at once between " + unit + " " +
                            std::to_string(done_[size_t(last_rise) - 1]) + " and " +
                            std::to_string(done_[size_t(last_rise)]) +
                            ": a single step, as a one-time allocation makes, not counted as a leak");
    else
      (rises ? back : still).push_back(m.name);
  }
  if (!failed.empty()) {
    // Every measure that grew: the FAILs, then those that would WARN.
    out.result = R::Fail;
    failed.insert(failed.end(), warned.begin(), warned.end());
    out.found = join(failed, "; ", "; ");
    return out;
  }
  out.result = warned.empty() ? R::Pass : R::Warn;
  std::vector<std::string> parts = warned;
  if (still.size() == std::size(kMeasures))
    parts.push_back("heap, committed memory, GDI and USER objects and handles did not grow");
  else if (!still.empty())
    parts.push_back(join(still, ", ", " and ") + " did not grow");
  if (!back.empty())
    parts.push_back(join(back, ", ", " and ") + " rose and came back down, to no more than at the start");
  parts.insert(parts.end(), not_counted.begin(), not_counted.end());
  out.found = std::to_string(frames) + " " + unit + ", measured at " + std::to_string(at_.size()) + " points: " +
              join(parts, "; ", "; ");
  return out;
}

FrameGrowth measure_steps(const std::function<void()>& step, int most, const std::string& unit,
                          const std::string& a_step, const std::function<bool()>& stop, bool hourly, int gauges) {
  // Measured before the steps and after each eighth of them: a leak takes
  // at every interval, however little; a cache, or a heap that grows, once.
  constexpr int kIntervals = 8;
  const int per_interval = std::max(1, most / kIntervals);
  GrowthPoints points;
  points.measure(0);
  long steps = 0;
  for (int i = 1; i <= kIntervals; ++i) {
    while (steps < per_interval * i && !(stop && stop())) step(), ++steps;
    if (steps == points.done()) break;
    points.measure(steps);
  }
  return points.judge(unit, a_step, hourly, gauges);
}

FrameGrowth measure_growth(const std::function<void()>& frame, int most, const std::function<bool()>& stop,
                           int gauges) {
  return measure_steps(frame, most, "frames", "a frame", stop, true, gauges);
}

namespace {

uint64_t time_stamp() { return __rdtsc(); }

// The bench's own fixed work: x87 sums as a gauge's, kept in memory.
void fixed_work() {
  volatile double x = 1;
  for (int i = 0; i < 64; ++i) x = x * 1.000001 + 0.5;
}

}  // namespace

// Each end read the same way round, the performance counter first.
// Room for a run's times taken first: the inputs row measures the process's
// memory as the gauge runs, and the bench's own should not grow in it.
CallTimer::CallTimer() : first_ms_(now_ms()) {
  t_.ms.reserve(size_t(1) << 20);
  t_.fixed.reserve(size_t(1) << 15);
  first_ticks_ = time_stamp();
}

uint64_t CallTimer::start() const { return time_stamp(); }

void CallTimer::stop(uint64_t started) {
  const uint64_t now = time_stamp();
  t_.ms.push_back(float(now - started));
  if (now - last_fixed_ < 32 * fixed_ticks_) return;
  const uint64_t before = time_stamp();
  fixed_work();
  last_fixed_ = time_stamp();
  fixed_ticks_ = last_fixed_ - before;
  t_.fixed.push_back({t_.ms.size(), float(fixed_ticks_)});
}

Timings CallTimer::done() {
  const double ms = now_ms();
  const uint64_t ticks = time_stamp() - first_ticks_;
  const double per_tick = ticks ? (ms - first_ms_) / double(ticks) : 0;
  for (float& m : t_.ms) m = float(m * per_tick);
  for (auto& f : t_.fixed) f.second = float(f.second * per_tick);
  return std::move(t_);
}

Timings time_frames(const std::function<void()>& frame, int frames, const std::function<bool()>& stop) {
  CallTimer timer;
  for (int i = 0; i < frames && !(stop && stop()); ++i) {
    const uint64_t started = timer.start();
    frame();
    timer.stop(started);
  }
  return timer.done();
}

namespace {

// The value a fraction of the way up `ms` (reordered).
double quantile(std::vector<float>& ms, size_t from, size_t to, double fraction) {
  const auto at = ms.begin() + long(from + size_t(double(to - from) * fraction));
  std::nth_element(ms.begin() + long(from), at, ms.begin() + long(to));
  return *at;
}

}  // namespace

TimedCalls time_calls(const Timings& timed, size_t trend_from) {
  TimedCalls t;
  std::vector<float> ms = timed.ms;
  t.count = long(ms.size());
  if (ms.empty()) return t;
  // The trend first, on the calls in their order.
  trend_from = std::min(trend_from, ms.size());
  const size_t n = ms.size() - trend_from;
  if (n >= size_t(kTrendParts * kTrendLeast)) {
    // The fixed work's fastest quarter in each tenth: the machine's speed
    // there (1 where it ran too seldom to tell).
    std::vector<double> speed(kTrendParts, 1);
    std::vector<std::vector<float>> fixed(kTrendParts);
    for (const auto& [at, f] : timed.fixed)
      if (at > trend_from) fixed[std::min<size_t>(kTrendParts - 1, (at - 1 - trend_from) * kTrendParts / n)].push_back(f);
    bool known = true;
    for (const auto& f : fixed) known = known && f.size() >= 3;
    for (int i = 0; known && i < kTrendParts; ++i)
      speed[size_t(i)] = quantile(fixed[0], 0, fixed[0].size(), 0.25) / quantile(fixed[size_t(i)], 0, fixed[size_t(i)].size(), 0.25);
    t.tenths = kTrendParts;
    double before = 0;
    for (int i = 0; i < kTrendParts; ++i) {
      const double fastest = speed[size_t(i)] * quantile(ms, trend_from + n * size_t(i) / kTrendParts,
                                                         trend_from + n * size_t(i + 1) / kTrendParts, 0.25);
      if (i == 0) t.first_ms = fastest;
      t.rises += i > 0 && fastest > before;
      before = t.last_ms = fastest;
    }
    // From the middle of the first tenth to the middle of the last.
    t.per_update_ms = (t.last_ms - t.first_ms) / (double(n) * (kTrendParts - 1) / kTrendParts);
  }
  t.median_ms = quantile(ms, 0, ms.size(), 0.5);
  const double stall = std::max(kStallFactor * t.median_ms, kStallFloorMs);
  for (float m : ms) {
    t.worst_ms = std::max(t.worst_ms, double(m));
    t.over += m > kHostFramePeriodMs;
    t.stalls += m > stall;
  }
  return t;
}

bool grows(const TimedCalls& t) {
  return t.tenths && t.rises >= t.tenths - 1 - kTrendFlat && t.last_ms >= kTrendGrowth * t.first_ms;
}

TimedCalls together(const TimedCalls& a, const TimedCalls& b) {
  TimedCalls t = a;
  if (!a.tenths || (grows(b) && (!grows(a) || b.per_update_ms > a.per_update_ms))) {
    t.tenths = b.tenths, t.rises = b.rises;
    t.first_ms = b.first_ms, t.last_ms = b.last_ms, t.per_update_ms = b.per_update_ms;
  }
  t.count = a.count + b.count;
  t.worst_ms = std::max(a.worst_ms, b.worst_ms);
  t.over = a.over + b.over;
  t.stalls = a.stalls + b.stalls;
  return t;
}

CostRuling rule_cost(const TimedCalls& own, const TimedCalls& inputs, int gauges) {
  const TimedCalls all = together(own, inputs);
  // The trend of the inputs row's many evaluations, or else of the frames.
  const TimedCalls& trend = inputs.tenths ? inputs : own;
  const bool growing = grows(trend);
  const double in_an_hour = own.median_ms + trend.per_update_ms * kFramesAnHour;
  const bool repeated = all.over >= kRepeatedFrames;
  const bool too_long = growing && in_an_hour > kHostFramePeriodMs;
  const bool stalling = all.stalls >= kRepeatedFrames && all.stalls * kStallShare >= all.count;
  CostRuling r{0, "", "", {}, kHostFramePeriodMs * std::min(0.5, 0.1 * gauges)};
  if (own.median_ms > kHostFramePeriodMs || repeated || too_long)
    r.result = 2;
  else if (growing || stalling || own.median_ms > r.warn_ms)
    r.result = 1;
  char text[400];
  if (repeated) {
    std::snprintf(text, sizeof text, "%ld frames over the host's %.0f ms frame period, each a freeze a pilot "
                  "sees (%ld or more FAIL); ", all.over, kHostFramePeriodMs, kRepeatedFrames);
    r.reasons += text;
  }
  if (stalling && !repeated) {
    std::snprintf(text, sizeof text, "%ld stalls, one in %ld frames or more: a stutter a pilot notices; ",
                  all.stalls, kStallShare);
    r.reasons += text;
  }
  if (too_long)
    r.reasons += number("its frame grows with every update: about %.1f ms after an hour", in_an_hour) +
                 number(" at the host's %.0f frames a second, longer than its frame period; ", 1000 / kHostFramePeriodMs);
  else if (growing)
    r.reasons += number("its frame grows steadily with the updates: about %.1f ms after an hour", in_an_hour) +
                 number(" at the host's %.0f frames a second; ", 1000 / kHostFramePeriodMs);
  std::snprintf(text, sizeof text, "; of %ld frames timed (with the inputs row's %ld evaluations): worst %.3f ms, "
                "%s over the frame period, %s (over %.0fx the median and %.1f ms); ", all.count, inputs.count,
                all.worst_ms, all.over ? std::to_string(all.over).c_str() : "none",
                all.stalls == 1 ? "1 stall" : all.stalls ? (std::to_string(all.stalls) + " stalls").c_str() : "no stall",
                kStallFactor, kStallFloorMs);
  r.timed = text;
  if (!trend.tenths) {
    r.timed += "too few to tell a trend";
  } else {
    std::snprintf(text, sizeof text, "the fastest quarter of each tenth of the %s: %.3f ms at the first, %.3f ms "
                  "at the last, higher at %d of %d steps", inputs.tenths ? "evaluations" : "frames", trend.first_ms,
                  trend.last_ms, trend.rises, trend.tenths - 1);
    r.timed += text;
    if (growing)
      r.timed += number(", %.3g ms more each update", trend.per_update_ms) +
                 number(" (%.1f ms more an hour)", trend.per_update_ms * kFramesAnHour);
    else
      r.timed += ": no steady growth";
  }
  r.figures = {{"median_ms", own.median_ms}, {"median_warn_ms", r.warn_ms}, {"frames", double(own.count)},
               {"evaluations", double(inputs.count)}, {"worst_ms", all.worst_ms},
               {"over_period", double(all.over)}, {"stalls", double(all.stalls)}};
  if (trend.tenths)
    r.figures.insert(r.figures.end(), {{"trend_first_ms", trend.first_ms}, {"trend_last_ms", trend.last_ms},
                                       {"trend_rises", double(trend.rises)},
                                       {"growth_ms_per_update", trend.per_update_ms},
                                       {"growth_ms_per_hour", trend.per_update_ms * kFramesAnHour}});
  return r;
}
