// bench check's rows on one module (listed in rows.cpp), said by the runner.
#pragma once

#include <string>
#include <vector>

#include "bench/battery/runner.h"

// Every row on the module at `path` (or only its gauges named in `gauges`,
// as MODULE!GAUGE or a panel window names them), each said as it is found,
// then the verdict; the exit status: 0 ready, 1 not, 2 when the file is not
// a gauge module or has no such gauge.
int check_module(const std::string& path, const std::vector<std::string>& gauges, Runner& runner);
