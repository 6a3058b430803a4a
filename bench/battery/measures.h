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

// What frames take and do not give back: heap, committed memory, GDI and
// USER objects, handles, measured before `frames` frames (or until `stop`)
// and after each eighth of them. A FAIL for a measure that rose at every
// one of those, or by much and gave none of it back; a WARN for one that
// grew, rising at some and not at others.
struct FrameGrowth {
  enum Result { Pass, Warn, Fail } result;
  std::string found;     // what was measured, for a row
  CheckFigures figures;  // frames, points, and each measure's growth a frame and an hour
};
constexpr int kGrowthFrames = 2000;
// `gauges`: how many gauges each frame updates. Each may take up to 16 KiB
// once, and 8 bytes an update, before bytes kept count as much.
FrameGrowth measure_growth(const std::function<void()>& frame, int frames = kGrowthFrames,
                           const std::function<bool()>& stop = {}, int gauges = 1);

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
