// What frames cost and take: the measures a check's memory and cost rows
// make, on a module's gauge or a whole window. Each counts frames, never
// seconds, so a verdict is the same on a fast machine and a busy one.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

// A row's figures for a program, by name: {"evaluations", 86258}.
using CheckFigures = std::vector<std::pair<std::string, double>>;

constexpr double kHostFramePeriodMs = 55;  // the host updates its gauges 18 times a second
double now_ms();

// Whether a gauge's frames are slower than the host's, after `frames` of
// them, `over` of which each took longer than its period, in `elapsed_ms`
// all told: more than the period a frame in all (8 frames' grace), or,
// once 8 have run, more than half of them over it (a median the cost row
// FAILs, however quick the rest).
bool slower_than_host(int frames, int over, double elapsed_ms);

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

// `frames` frames timed one by one (fewer if `stop`): how many, and the
// median frame in ms (0 when none ran).
struct FrameCost {
  int frames;
  double median_ms;
};
FrameCost measure_cost(const std::function<void()>& frame, int frames, const std::function<bool()>& stop = {});

constexpr int kCostFrames = 100;
// The one rule for what frames cost: a median over the host's frame period
// FAILs (0 PASS, 1 WARN, 2 FAIL); over a tenth of it for each gauge the
// frames hold (at most half of it, for a window of many) WARNs.
int cost_result(double median_ms, int gauges);

// "a, b and c".
std::string join(const std::vector<std::string>& items, const char* between, const char* last);
