// The frame measures (measures.h).
#include "bench/battery/measures.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/core/core.h"

double now_ms() {
  LARGE_INTEGER t, f;
  QueryPerformanceCounter(&t);
  QueryPerformanceFrequency(&f);
  return 1000.0 * double(t.QuadPart) / double(f.QuadPart);
}

bool slower_than_host(int frames, int over, double elapsed_ms) {
  return elapsed_ms > kHostFramePeriodMs * (frames + 8) || (frames >= 8 && 2 * over > frames);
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

constexpr double kFramePeriodMs = kHostFramePeriodMs;
constexpr double kFramesAnHour = 3600 * 1000 / kFramePeriodMs;

std::string number(const char* format, double value) {
  char out[32];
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
  FrameGrowth out{R::Pass, "", {{of_frames ? "frames" : "count", double(frames)}, {"points", double(at_.size())}}};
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
                                           " an hour at the host's " + number("%.0f", 1000 / kFramePeriodMs) +
                                           " frames a second"
                                     : "");
    const bool steady = intervals >= 2 && rises == intervals;
    // Much taken and none of it given back: a heap's committed memory goes
    // up and down by 64 KiB as it grows and shrinks, and a window of many
    // gauges has as many one-time allocations.
    const bool big = !fell && (m.bytes ? grew >= 16384.0 * gauges && grew >= 8.0 * double(frames) * gauges
                                       : grew >= std::max<double>(8, double(frames) / 4));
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

FrameCost measure_cost(const std::function<void()>& frame, int frames, const std::function<bool()>& stop) {
  std::vector<double> times;
  times.reserve(size_t(frames));
  while (int(times.size()) < frames && !(stop && stop())) {
    const double t0 = now_ms();
    frame();
    times.push_back(now_ms() - t0);
  }
  if (times.empty()) return {0, 0};
  std::sort(times.begin(), times.end());
  return {int(times.size()), times[times.size() / 2]};
}

int cost_result(double median_ms, int gauges) {
  if (median_ms > kHostFramePeriodMs) return 2;
  return median_ms > kHostFramePeriodMs * std::min(0.5, 0.1 * gauges) ? 1 : 0;
}
