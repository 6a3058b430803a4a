// The values a gauge singles out itself, where random inputs never land: a
// needle table's rows, a slider's scales, and the double and float
// constants its code reads (its data, and the integers its comparisons
// hold), each as the host would hand it to every variable the gauge reads,
// with the neighbours a boundary slip sits on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class Gauge;

struct OwnValues {
  size_t found = 0;  // distinct values the gauge singles out
  // For each variable read, the host values to try: each value as it
  // stands and through the variable's units where the module holds the
  // factor that converts them, each with its neighbours; no two alike.
  std::map<uint32_t, std::vector<double>> tries;
};

// From the gauge's records (as loaded) and its module's file (as read
// before anything of it ran).
OwnValues own_values(Gauge& gauge, const std::vector<uint32_t>& tokens);

// A value and its neighbours: itself, the next doubles down and up, a
// millionth of it (or of 1) below and above, and the float it rounds to.
std::vector<double> with_neighbours(double value);
