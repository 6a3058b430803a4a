// The bench's core, for the commands and the tests: the host, its modules
// and their gauges, the supervisor, the host variables by name.
#pragma once

#include "bench/core/command_line.h"
#include "bench/core/gauge.h"
#include "bench/core/host.h"
#include "bench/core/module.h"
#include "bench/core/protocol.h"
#include "bench/core/supervisor.h"
#include "bench/core/variables.h"
