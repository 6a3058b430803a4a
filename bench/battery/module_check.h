// bench check's rows on one module, for check and for a panel's check.
#pragma once

#include <cstdint>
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
