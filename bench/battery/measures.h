// What frames cost and take: the measures a check's memory and cost rows
// make, on a module's gauge or a whole window. Each counts frames, never
// seconds, so a verdict is the same on a fast machine and a busy one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// A row's figures for a program, by name: {"evaluations", 86258}.
using CheckFigures = std::vector<std::pair<std::string, double>>;

constexpr double kHostFramePeriodMs = 55;  // the host updates its gauges 18 times a second
constexpr double kFramesAnHour = 3600 * 1000 / kHostFramePeriodMs;
double now_ms();

// Frames over the host's frame period that FAIL the cost row, and stalls
// that may WARN it: one is what a busy machine makes now and then (the
// process not run for a frame's time); three in one check is a gauge that
// freezes the panel again and again, which a pilot sees.
constexpr long kRepeatedFrames = 3;

// Whether a gauge's frames are slower than the host's, after `frames` of
// them, `over` of which each took longer than its period, in `elapsed_ms`
// all told: more than the period a frame in all (8 frames' grace), or
// kRepeatedFrames of them over it (the cost row FAILs it, however quick
// the rest).
bool slower_than_host(int frames, long over, double elapsed_ms);

// What the process holds that a gauge could take a little at a time: the
// process heap's blocks in use and private committed memory (bytes), GDI
// and USER objects, open handles.
struct Usage {
  double heap = 0, committed = 0, gdi = 0, user = 0, handles = 0;
};
Usage usage();

// What frames (or evaluations, clicks, installs...) take and do not give
// back, judged from the process's usage measured before them and at points
// between. A FAIL for a measure that rose at every one of those, or by much
// and gave none of it back; a WARN for one that grew, rising at some and
// not at others. Every measure that grew is named, the FAILs first.
struct FrameGrowth {
  enum Result { Pass, Warn, Fail } result;
  std::string found;     // what was measured, for a row
  CheckFigures figures;  // frames, points, and each measure's growth a frame and an hour
  std::vector<double Usage::*> failed = {};  // the measures that FAILed
  std::vector<double Usage::*> steady = {};  // of those, the ones that rose at every point
  // Bytes taken and none given back that FAIL: 16 KiB, and 8 a frame, for
  // each gauge the steps run.
  double kept_bytes = 0;
};
// Usage measured after so many of what is counted, the first before any.
class GrowthPoints {
 public:
  void measure(long done);
  size_t size() const { return at_.size(); }
  long done() const { return done_.empty() ? 0 : done_.back(); }
  long done_at_first() const { return done_.empty() ? 0 : done_.front(); }
  const Usage& first() const { return at_.front(); }
  const Usage& last() const { return at_.back(); }
  // `unit`: what was counted, plural ("frames"), and one of it ("a
  // frame"); `hourly`: whether the host's frame rate makes a rate an hour
  // of it. At most 64 points. `gauges`: how many gauges
  // each step runs: each may take up to 16 KiB once, and 8 bytes a step,
  // before bytes kept count as much.
  FrameGrowth judge(const std::string& unit, const std::string& a_step, bool hourly, int gauges = 1) const;

 private:
  std::vector<Usage> at_;
  std::vector<long> done_;
};
constexpr int kGrowthFrames = 2000;
// `frames` frames (or until `stop`), measured before and after each eighth.
FrameGrowth measure_growth(const std::function<void()>& frame, int frames = kGrowthFrames,
                           const std::function<bool()>& stop = {}, int gauges = 1);
// The same for any step (a click, an install and uninstall), `most` of
// them, in the words of `judge`.
FrameGrowth measure_steps(const std::function<void()>& step, int most, const std::string& unit,
                          const std::string& a_step, const std::function<bool()>& stop = {}, bool hourly = false,
                          int gauges = 1);
// The name of a measure in a sentence ("GDI objects"), and its unit
// (" bytes" or "").
const char* measure_name(double Usage::*field);
const char* measure_unit(double Usage::*field);

// Calls timed one by one, in ms, in order; and now and then beside them
// the same fixed piece of the bench's own work, which tells a machine that
// got slower (busier) from a gauge that did.
struct Timings {
  std::vector<float> ms;
  std::vector<std::pair<size_t, float>> fixed;  // calls timed before it, its ms
};
// Times calls cheaply, by the processor's time-stamp counter (a few
// cycles, where the performance counter is a system call under Wine),
// scaled to ms by the performance counter over the whole run. The fixed
// work takes about 1/32 of the time.
class CallTimer {
 public:
  CallTimer();
  uint64_t start() const;
  void stop(uint64_t started);
  Timings done();
 private:
  Timings t_;
  double first_ms_;
  uint64_t first_ticks_ = 0, last_fixed_ = 0, fixed_ticks_ = 0;
};
// `frames` frames timed one by one (fewer if `stop`).
Timings time_frames(const std::function<void()>& frame, int frames, const std::function<bool()>& stop = {});
constexpr int kCostFrames = 100;

// A stall: a call longer than kStallFactor times the median and than a
// tenth of the host's frame, the share of it one gauge may take (the
// median's WARN); shorter ones are a timer's grain or the bench's own.
constexpr double kStallFactor = 10;
constexpr double kStallFloorMs = kHostFramePeriodMs / 10;
// Stalls in one frame of kStallShare or more (about each second at the
// host's pace, or more often) are a stutter a pilot notices; a busy
// machine makes fewer (under a load of 28 on 8 cores, our gauges had up
// to 15 in 80000 evaluations, a gauge of 0 to 2 ms 1 in 178).
constexpr long kStallShare = 20;
// The trend of a run of calls: the fastest quarter of each of its tenths
// (a busy machine adds time to the calls it interrupts: the fastest
// quarter is what the gauge itself takes), from kTrendLeast calls a tenth,
// against the fastest quarter of the fixed work in that tenth (a machine
// that slows down as it gets busier slows that as much). It grows when
// that rose at every tenth but at most kTrendFlat (a moment the machine
// held it back) and ended at least kTrendGrowth times where it began: a
// step (a state reached once) rises once, drift not so far.
constexpr int kTrendParts = 10;
constexpr int kTrendLeast = 10;
constexpr int kTrendFlat = 1;
constexpr double kTrendGrowth = 2;

// Calls timed one by one, in the order made (a row's frames, the inputs
// row's evaluations), summed up for the cost row.
struct TimedCalls {
  long count = 0;
  double median_ms = 0, worst_ms = 0;
  long over = 0;    // over the host's frame period
  long stalls = 0;  // stalls, against this run's own median
  // The trend: 0 tenths when too few calls to tell; else the fastest
  // quarter of the first and last tenths (the last at the first's machine
  // speed), the steps at which it rose (of kTrendParts - 1), and the rise
  // an update from first to last.
  int tenths = 0, rises = 0;
  double first_ms = 0, last_ms = 0, per_update_ms = 0;
};
// `trend_from`: the first call of the trend (the calls before it took
// other inputs).
TimedCalls time_calls(const Timings& timed, size_t trend_from = 0);
bool grows(const TimedCalls& t);
// Those of two runs (two gauges of a window) together: counts added, the
// worst, the trend that grows most; the median `a`'s.
TimedCalls together(const TimedCalls& a, const TimedCalls& b);

// The one rule for what frames cost, from the row's own frames (`own`:
// the median is theirs) and the inputs row's evaluations (`inputs`, none
// when count is 0): 0 PASS, 1 WARN, 2 FAIL.
// FAIL: a median over the host's frame period; kRepeatedFrames frames
// over it; a frame that grows with the updates (grows()) to more than the
// period within an hour at the host's 18 frames a second (the median and
// the rise an update times an hour's frames).
// WARN: a median over a tenth of the period for each gauge the frames
// hold (at most half of it, for a window of many); kRepeatedFrames stalls
// and one in kStallShare frames or more; a frame that grows more slowly.
struct CostRuling {
  int result;
  std::string reasons;  // "" or what FAILs or WARNs, each ending "; "
  std::string timed;    // "; of N frames timed ...": the worst, the stalls, the trend
  CheckFigures figures;
  double warn_ms;       // the median over which it WARNs
};
CostRuling rule_cost(const TimedCalls& own, const TimedCalls& inputs, int gauges);

// "a, b and c".
std::string join(const std::vector<std::string>& items, const char* between, const char* last);
