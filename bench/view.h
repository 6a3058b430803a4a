// bench view MODULE [--scale N] [VARIABLE=VALUE ...]: the gauge live in a
// window (view.cpp). Returns the exit status.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "bench/host.h"

int run_view(const std::string& module, int scale, const std::vector<std::pair<uint32_t, double>>& values);
