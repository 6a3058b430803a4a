// The values a gauge computes from its constants as it runs, where no
// constant of its own stands: a sum of two globals, a threshold negated or
// scaled, a whole number of thousandths. A few evaluations of the gauge
// per variable are traced (compare_trace.h), each at another value of the
// variable; a compare whose operands follow the value along a line is
// solved for the value that makes them equal, and that value, a hair to
// each side of it (and for an integer compare, the values that give the
// integer and its neighbours) are the ones to try.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class Gauge;

struct SolvedValues {
  long compares = 0;     // compare instructions traced, each counted once
  long solved = 0;       // values solved for, over all variables
  long evaluations = 0;  // traced evaluations
  // For each variable, the values to try: each solved value first, then
  // the values beside them.
  std::map<uint32_t, std::vector<double>> tries;
  std::string fault;     // a traced evaluation met it (no values then)
  std::string replay;    // the bench dump arguments of that evaluation
};

// Traces evaluations of `gauge` for each of `tokens`, the others held in
// the middle of their ranges, until `seconds` are up (0: no limit).
// `trying` hears the arguments of each evaluation before it runs.
SolvedValues solve_compares(Gauge& gauge, const std::vector<uint32_t>& tokens, double seconds,
                            const std::function<void(const std::string&)>& trying);
