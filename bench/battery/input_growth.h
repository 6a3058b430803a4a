// What a gauge keeps over the inputs row's evaluations, at every value of
// its variables: a gauge that takes a brush or a heap block per update only
// while a variable lies in one band keeps nothing at the host's own values.
// The process's usage is measured at a few points of the row's time; a
// measure that rose at each is then pinned to the band of a variable where
// it grows, by a quick run of evaluations in each band of each variable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/battery/measures.h"
#include "bench/core/gauge.h"

class InputGrowth {
 public:
  explicit InputGrowth(double seconds) : seconds_(seconds) {}
  // After each evaluation: a point when its time has come.
  void tick();
  // After the fuzzing, `cases` evaluations of the gauge reading `tokens`:
  // empty if no measure rose at each point, else the FAIL's words.
  std::string finding(Gauge& g, const std::vector<uint32_t>& tokens, long cases);

 private:
  double seconds_;
  double start_ = -1;
  long evaluations_ = 0;
  GrowthPoints points_;
};
