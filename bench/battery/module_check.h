// bench check's rows on one module, for check and for a panel's check.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct CheckRow {
  enum Result { Pass, Warn, Fail };
  static constexpr const char* kNames[] = {"PASS", "WARN", "FAIL"};
  const char* name;
  Result result;
  std::string found;
  std::string gauge;  // the gauge the row is about, in a module of several
};

struct CheckSettings {
  int seconds = 10;             // how long the inputs are fuzzed, per gauge
  uint32_t timeout_ms = 5000;   // one call into the module
};

// Every row on the module at `path` (or only its gauge named `gauge`),
// each printed as it is found and added to `rows`. False, said, with the
// exit status, when the file is not a gauge module or has no such gauge.
bool check_module(const std::string& path, const std::string& gauge, const CheckSettings& settings,
                  std::vector<CheckRow>& rows, int& status);

// Prints the verdict line for the rows ("verdict: ready", or "verdict: not
// ready (F failed, W warnings)"); the exit status, 0 or 1.
int print_verdict(const std::vector<CheckRow>& rows);

// What frames take and do not give back: heap, committed memory, GDI and
// USER objects, handles, over up to 2000 frames (or 8 s; or until `stop`).
struct FrameGrowth {
  bool grew;
  std::string found;  // what was measured, for a row
};
FrameGrowth measure_growth(const std::function<void()>& frame, const std::function<bool()>& stop = {});

constexpr double kHostFramePeriodMs = 55;  // the host updates its gauges 18 times a second
double now_ms();
