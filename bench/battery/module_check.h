// bench check's rows on one module (listed in rows.cpp), said by the runner.
#pragma once

#include <string>

#include "bench/battery/runner.h"

// Every row on the module at `path` (or only its gauge named `gauge`),
// each said as it is found, then the verdict; the exit status: 0 ready, 1
// not, 2 when the file is not a gauge module or has no such gauge.
int check_module(const std::string& path, const std::string& gauge, Runner& runner);
