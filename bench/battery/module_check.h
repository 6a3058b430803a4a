// bench check's rows on one module, for check and for a panel's check.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// A row's figures for a program, by name: {"evaluations", 86258}.
using CheckFigures = std::vector<std::pair<std::string, double>>;

struct CheckRow {
  enum Result { Pass, Warn, Fail };
  static constexpr const char* kNames[] = {"PASS", "WARN", "FAIL"};
  const char* name;
  Result result;
  std::string found;
  std::string gauge;  // the gauge the row is about, in a module of several
  CheckFigures figures;
  // The bench's arguments that replay what a FAIL found ("dump",
  // "mygauge.gau", "LubePressure=nan", "fpu=0x0372"); empty for none.
  std::vector<std::string> replay;
  std::string fault;    // the bench's line for the fault a FAIL met, if one did
  std::string same_as;  // the earlier row that met the same fault first
};

struct CheckSettings {
  int seconds = 10;             // how long the inputs are fuzzed, per gauge
  uint32_t timeout_ms = 5000;   // one call into the module
  // Called with the rows so far after each row is added.
  std::function<void(const std::vector<CheckRow>&)> on_row;
};

// Every row on the module at `path` (or only its gauge named `gauge`),
// each printed as it is found and added to `rows`. False, with the reason
// in `error` and the exit status, when the file is not a gauge module or
// has no such gauge.
bool check_module(const std::string& path, const std::string& gauge, const CheckSettings& settings,
                  std::vector<CheckRow>& rows, int& status, std::string& error);

// Prints the verdict line for the rows ("verdict: ready", or "verdict: not
// ready (F failed, W warnings)", and how many of the failures met a fault
// an earlier row found); the exit status, 0 or 1.
int print_verdict(const std::vector<CheckRow>& rows);

// What frames take and do not give back: heap, committed memory, GDI and
// USER objects, handles, measured before up to 2000 frames (or about 8 s;
// or until `stop`) and after each eighth of them. A FAIL for a measure that
// rose at every one of those, or by much and gave none of it back; a WARN
// for one that grew, rising at some and not at others.
struct FrameGrowth {
  CheckRow::Result result;
  std::string found;     // what was measured, for a row
  CheckFigures figures;  // frames, points, and each measure's growth a frame and an hour
};
FrameGrowth measure_growth(const std::function<void()>& frame, const std::function<bool()>& stop = {});

// Frames timed one by one, up to `most` of them or `ms` (or until `stop`):
// how many, and the median frame in ms (0 when none ran).
struct FrameCost {
  int frames;
  double median_ms;
};
FrameCost measure_cost(const std::function<void()>& frame, int most, double ms,
                       const std::function<bool()>& stop = {});

constexpr double kHostFramePeriodMs = 55;  // the host updates its gauges 18 times a second
double now_ms();
