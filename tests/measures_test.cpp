// The memory rule's allowance for a window of many gauges: committed
// memory taken in two steps of 64 KiB and kept, over 96 frames, is much
// for a window of up to 8 gauges (16 KiB each may take once) and not for
// one of 9 or more, as a sound 20-gauge panel's host takes it. And when
// frames count as slower than the host's, which cuts the memory row short.
// The same allowance by the frames: 8 bytes a frame for each gauge. And the
// cost rule on made-up frame times, at each of its bounds: frames over the
// host's period, stalls, the median (a tenth of the period a gauge, at most
// half: the bound said), the trend.
#include <windows.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/battery/check_state.h"
#include "bench/battery/measures.h"
#include "tests/check.h"

namespace {

// `count` calls of `ms`, then each of `more` once.
Timings calls(size_t count, float ms, std::vector<float> more = {}) {
  Timings t;
  t.ms.assign(count, ms);
  t.ms.insert(t.ms.end(), more.begin(), more.end());
  return t;
}

// 1000 calls in tenths of 100, the tenth i taking `at(i)`; the fixed work
// beside them (5 times a tenth) `fixed(i)`, if given.
template <class At>
Timings tenths(At at, double (*fixed)(int) = nullptr) {
  Timings t;
  for (int i = 0; i < 10; ++i)
    for (int k = 0; k < 100; ++k) {
      t.ms.push_back(float(at(i)));
      if (fixed && k % 20 == 0) t.fixed.push_back({t.ms.size(), float(fixed(i))});
    }
  return t;
}

const char* kResults[] = {"PASS", "WARN", "FAIL"};

void expect_rule(const char* what, const Timings& own, const Timings& inputs, int gauges, int result,
                 const char* words) {
  const CostRuling r = rule_cost(time_calls(own), time_calls(inputs), gauges);
  const std::string line = r.reasons + "..." + r.timed;
  expect(r.result == result && line.find(words) != std::string::npos, "%s: %s \"%s\", not %s with \"%s\"", what,
         kResults[r.result], line.c_str(), kResults[result], words);
}

void cost_rules() {
  const Timings quick = calls(100, 0.1f), none;
  // Frames over the host's 55 ms: 3 FAIL, wherever they were timed.
  expect_rule("2 over", quick, calls(1000, 0.1f, {56, 56}), 1, 0, "2 over the frame period");
  expect_rule("3 over", quick, calls(1000, 0.1f, {56, 56, 56}), 1, 2, "3 frames over the host's 55 ms frame period");
  expect_rule("3 at 55 ms", quick, calls(1000, 0.1f, {55, 55, 55}), 1, 0, "none over the frame period");
  expect_rule("2 over and 1 of its own", calls(100, 0.1f, {56}), calls(1000, 0.1f, {56, 56}), 1, 2, "3 frames over");
  // Stalls: over 10x the median and 5.5 ms; one in 20 frames WARNs.
  expect_rule("55 stalls in 1100", quick, calls(945, 0.1f, std::vector<float>(55, 5.6f)), 1, 1,
              "55 stalls, one in 20 frames or more");
  expect_rule("54 stalls in 1100", quick, calls(946, 0.1f, std::vector<float>(54, 5.6f)), 1, 0, "54 stalls (over");
  expect_rule("at 5.5 ms", quick, calls(945, 0.1f, std::vector<float>(55, 5.5f)), 1, 0, "no stall (over");
  expect_rule("at 10x the median", calls(100, 1), calls(945, 1, std::vector<float>(55, 10)), 1, 0, "no stall");
  expect_rule("over 10x the median", calls(100, 1), calls(945, 1, std::vector<float>(55, 10.1f)), 1, 1,
              "55 stalls, one in 20");
  expect_rule("2 stalls in 40", calls(38, 0.1f, {6, 6}), none, 1, 0, "2 stalls (over");
  expect_rule("3 stalls in 40", calls(37, 0.1f, {6, 6, 6}), none, 1, 1, "3 stalls, one in 20");
  // The median: over 55 ms FAILs, over a tenth of it a gauge (at most half) WARNs.
  expect_rule("median 5.4 ms", calls(100, 5.4f), none, 1, 0, "median");
  expect_rule("median 5.6 ms", calls(100, 5.6f), none, 1, 1, "median");
  expect_rule("median 10.9 ms, 2 gauges", calls(100, 10.9f), none, 2, 0, "median");
  expect_rule("median 11.1 ms, 2 gauges", calls(100, 11.1f), none, 2, 1, "median");
  expect_rule("median 21.9 ms, 4 gauges", calls(100, 21.9f), none, 4, 0, "median");
  expect_rule("median 22.1 ms, 4 gauges", calls(100, 22.1f), none, 4, 1, "median");
  expect_rule("median 27.4 ms, 5 gauges", calls(100, 27.4f), none, 5, 0, "median");
  expect_rule("median 27.6 ms, 5 gauges", calls(100, 27.6f), none, 5, 1, "median");
  expect_rule("median 27.4 ms, 20 gauges", calls(100, 27.4f), none, 20, 0, "median");
  expect_rule("median 27.6 ms, 20 gauges", calls(100, 27.6f), none, 20, 1, "median");
  expect_rule("median 56 ms", calls(100, 56), none, 1, 2, "median");
  // The bound the rows print, and its figure.
  const struct {
    int gauges;
    double warn_ms;
  } bounds[] = {{1, 5.5}, {2, 11}, {4, 22}, {5, 27.5}, {6, 27.5}, {20, 27.5}};
  for (const auto& b : bounds) {
    const CostRuling r = rule_cost(time_calls(quick), time_calls(none), b.gauges);
    double figure = -1;
    for (const auto& [name, value] : r.figures)
      if (name == "median_warn_ms") figure = value;
    expect(std::abs(r.warn_ms - b.warn_ms) < 1e-9 && figure == r.warn_ms,
           "%d gauges: the median WARNs over %g ms (figure %g), not over %g ms", b.gauges, r.warn_ms, figure,
           b.warn_ms);
  }
  // The trend: risen at every tenth and doubled WARNs; past 55 ms within
  // an hour's frames (the median and 65454.5 times the rise an update) FAILs.
  auto rising = [](double by) { return [by](int i) { return 0.01 * (1 + by * i / 9); }; };
  expect_rule("doubled", quick, tenths(rising(1)), 1, 1, "its frame grows steadily");
  expect_rule("not quite doubled", quick, tenths(rising(0.99)), 1, 0, "higher at 9 of 9 steps: no steady growth");
  // One step flat (a moment the machine held it back) still grows; two do not.
  expect_rule("flat at one step", quick, tenths([](int i) { return 0.01 * (i == 5 ? 1 + 8.0 / 9 : 1 + 2.0 * i / 9); }), 1, 1,
              "its frame grows steadily");
  expect_rule("flat at two steps",
              quick, tenths([](int i) { return 0.01 * (i == 5 || i == 7 ? 1 + 2.0 * (i - 1) / 9 : 1 + 2.0 * i / 9); }), 1, 0,
              "higher at 7 of 9 steps: no steady growth");
  expect_rule("55.08 ms in an hour", quick, tenths([](int i) { return 0.1 + 0.084 * i; }), 1, 2,
              "its frame grows with every update: about 55.1 ms after an hour");
  expect_rule("54.43 ms in an hour", quick, tenths([](int i) { return 0.1 + 0.083 * i; }), 1, 1,
              "its frame grows steadily with the updates: about 54.4 ms after an hour");
  // A machine that slows down slows the fixed work as much: no growth.
  expect_rule("a machine slowing", quick, tenths(rising(2), [](int i) { return 0.01 * (1 + 2.0 * i / 9); }), 1, 0,
              "no steady growth");
  expect_rule("a gauge slowing", quick, tenths(rising(2), [](int) { return 0.01; }), 1, 1, "grows steadily");
  // The inputs row's trend when it has one, else the frames'.
  const Timings growing = tenths(rising(2));
  Timings frames_growing;
  for (int i = 0; i < 100; ++i) frames_growing.ms.push_back(float(0.001 * (1 + 2.0 * (i / 10) / 9)));
  expect_rule("inputs flat, frames growing", frames_growing, calls(1000, 0.001f), 1, 0, "no steady growth");
  expect_rule("no inputs, frames growing", frames_growing, none, 1, 1, "each tenth of the frames");
  expect_rule("99 frames", calls(99, 1), none, 1, 0, "too few to tell a trend");
  // Two gauges of a window: counts added, the worst, the trend that grows.
  const TimedCalls both = together(time_calls(calls(1000, 1, {60})), time_calls(growing));
  expect(both.count == 2001 && both.over == 1 && both.worst_ms == 60 && grows(both),
         "together: %ld calls, %ld over, worst %g, %s", both.count, both.over, both.worst_ms,
         grows(both) ? "growing" : "not growing");
  // As the notes carry it.
  CheckState kept, read;
  kept.timed = {{7, time_calls(tenths(rising(2)))}};
  const TimedCalls& t = kept.timed[0].timed;
  const bool decoded = decode(encode(kept), read) && read.timed.size() == 1 && read.timed[0].gauge == 7;
  const TimedCalls back = decoded ? read.timed[0].timed : TimedCalls{};
  expect(decoded && back.count == t.count && back.median_ms == t.median_ms && back.worst_ms == t.worst_ms &&
             back.over == t.over && back.stalls == t.stalls && back.tenths == t.tenths && back.rises == t.rises &&
             back.first_ms == t.first_ms && back.last_ms == t.last_ms && back.per_update_ms == t.per_update_ms,
         "encoded and decoded: %ld calls, median %.17g, trend %.17g a call; not %ld, %.17g, %.17g", back.count,
         back.median_ms, back.per_update_ms, t.count, t.median_ms, t.per_update_ms);
  // The timer counts ms: a call that sleeps 20 ms takes no less.
  const Timings slept = time_frames([] { Sleep(20); }, 3);
  expect(slept.ms.size() == 3 && slept.ms[0] >= 19.5f && slept.ms[2] >= 19.5f, "3 sleeps of 20 ms timed %g ms",
         slept.ms.empty() ? 0.0 : double(slept.ms[0]));
}

}  // namespace

int main() {
  const struct {
    int gauges;
    bool fails;
  } cases[] = {{1, true}, {7, true}, {8, true}, {9, false}, {20, false}};
  for (const auto& c : cases) {
    int frame = 0;
    const FrameGrowth g = measure_growth(
        [&] {
          if (++frame == 30 || frame == 70)
            VirtualAlloc(nullptr, 65536, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);  // kept
        },
        96, {}, c.gauges);
    expect((g.result == FrameGrowth::Fail) == c.fails, "%d gauges, 128 KiB kept over 96 frames: %s, not %s (%s)",
           c.gauges, g.result == FrameGrowth::Fail ? "FAIL" : "no FAIL", c.fails ? "FAIL" : "no FAIL", g.found.c_str());
  }
  // 16 KiB a gauge, or 8 bytes a frame a gauge where that is more: 64 KiB
  // kept is 8 bytes a frame of 4096 frames for 2 gauges (FAIL), less than
  // that of 4104 frames or of 3 gauges, and 16 KiB for each of 4.
  const struct {
    int gauges, frames;
    bool fails;
    double kept_bytes;
  } kept[] = {{2, 4096, true, 65536}, {2, 4104, false, 65664}, {3, 4096, false, 98304},
              {1, 8192, true, 65536}, {4, 96, true, 65536},    {5, 96, false, 81920}};
  for (const auto& k : kept) {
    int frame = 0;
    const FrameGrowth g = measure_growth(
        [&] {
          if (++frame == k.frames / 3) VirtualAlloc(nullptr, 65536, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        },
        k.frames, {}, k.gauges);
    expect((g.result == FrameGrowth::Fail) == k.fails && g.kept_bytes == k.kept_bytes,
           "%d gauges, 64 KiB kept over %d frames: %s with %.0f bytes kept FAILing, not %s with %.0f (%s)", k.gauges,
           k.frames, g.result == FrameGrowth::Fail ? "FAIL" : "no FAIL", g.kept_bytes, k.fails ? "FAIL" : "no FAIL",
           k.kept_bytes, g.found.c_str());
  }
  // 55 ms a frame in all, 8 frames' grace; 3 frames over it.
  const struct {
    int frames, over;
    double elapsed_ms;
    bool slow;
  } paces[] = {{10, 0, 990, false}, {10, 0, 990.5, true}, {0, 0, 440, false}, {0, 0, 441, true},
               {8, 2, 300, false},  {8, 3, 300, true},    {2000, 2, 1000, false}, {2000, 3, 1000, true}};
  for (const auto& p : paces)
    expect(slower_than_host(p.frames, p.over, p.elapsed_ms) == p.slow,
           "%d frames, %d over 55 ms, %.1f ms in all: judged %s, but that is %s", p.frames, p.over,
           p.elapsed_ms, p.slow ? "not slow" : "slow", p.slow ? "slow" : "not slow");
  cost_rules();
  return finish();
}
