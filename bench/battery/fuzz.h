// Any host value through a gauge: random bit patterns (NaNs, infinities,
// subnormals, huge values) and random values in the real ranges for every
// variable it reads, random clicks in and around it between, each
// evaluation under a random host FPU state. The bench's own checks run on
// every call (faults, text buffers, the calling convention); a caller may
// add its own. A variable the gauge reads through read_variable only in
// some state is drawn from the evaluation after it first read it. Values of the gauge's own, given for a variable, are each
// tried once before the random draws, and among them after.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/battery/replay.h"
#include "bench/battery/measures.h"
#include "bench/core/gauge.h"

struct FuzzOptions {
  std::vector<uint32_t> tokens;  // the variables to drive
  long cases = 0;                // evaluations; 0: until the time is up
  double seconds = 0;            // 0: until `cases`
  uint64_t seed = 1997;
  // Host values to try for a variable besides the random ones: each once
  // before any random draw for it, the others drawn at random, as long as
  // time and cases allow; then one evaluation in four takes one of them,
  // or a hair beside it.
  std::map<uint32_t, std::vector<double>> own;
  // After each evaluation (counted from 1): what is wrong, or an empty string.
  std::function<std::string(Gauge&, long evaluation)> check;
  // Before each click and evaluation: the bench dump arguments that lead
  // to it, for a call that does not return.
  std::function<void(const std::string&)> trying;
};

struct FuzzResult {
  long cases = 0;       // evaluations tried
  long failures = 0;
  long own_given = 0;   // values in `own`, for the variables driven
  long own_tried = 0;   // of those, how many had their evaluation
  std::string first;    // the first failure
  long first_at = 0;    // at which evaluation of the load it came
  std::string replay;   // bench dump arguments that lead to it (clicks, values)
  // The same as steps: the latest clicks, then the values of the failing
  // evaluation; and the evaluations and clicks of the load that led to it,
  // the latest of them if there were very many (`history_cut`).
  Replay recent, history;
  bool history_cut = false;
  // The variables driven: those given, then each the gauge read through
  // read_variable while it was fuzzed, from the evaluation after the one
  // that first read it (`first_read`, counted as `cases`).
  std::vector<uint32_t> tokens;
  std::map<uint32_t, long> first_read;
  std::string values;   // those of its evaluation alone: values and FPU state
  Timings timed;        // each evaluation's time, in order; the first own_tried took the own values
};

FuzzResult fuzz(Gauge& gauge, const FuzzOptions& options);

// A value as bench arguments take it, exact: "snan", "nan", "-inf", %.17g.
std::string exact_number(const double& value);
