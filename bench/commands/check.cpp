// bench check MODULE[!GAUGE] [--seconds S] [--json FILE]: is a gauge module
// ready to hand to pilots? One line per property (the rows are listed in
// bench/battery/rows.cpp, each in the file of its family), each PASS, WARN
// or FAIL with what was found (for a FAIL the first input that shows it,
// as a bench dump command line where there is one), then the verdict; with
// --json FILE, the rows and the verdict for a program too.
//
// Exit status 0 when nothing failed, 1 when something did, 2 when the file
// is not a gauge module.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/battery/check_state.h"
#include "bench/battery/module_check.h"
#include "bench/commands/command.h"

int command_check(int, char** argv, const Options& options) {
  GaugeName named;
  const std::string wrong_name = gauge_name_problem(argv[2], named);
  // A panel's check that runs this one asks, in the record it hands over,
  // for the gauges its window names, with its own settings.
  CheckState asked;
  if (!options.handoff.empty() && !read_state(options.handoff, asked)) {
    std::fprintf(stderr, "error: --handoff %s is not a record a panel's check wrote\n", options.handoff.c_str());
    return 2;
  }
  const bool handed = !options.handoff.empty();
  Runner runner({handed ? asked.seconds : options.seconds, handed ? asked.timeout_ms : options.timeout_ms,
                 options.json, options.handoff},
                "module", named.module);
  // The file is written at every end, and first of all: a path it cannot
  // write is found before the run, and an older file never stands for this
  // check. Until the verdict it says the check has not ended.
  if (!runner.start()) {
    std::fprintf(stderr, "error: cannot write the --json file %s: %s\n", options.json.c_str(), std::strerror(errno));
    return 2;
  }
  if (!wrong_name.empty()) return runner.stop(wrong_name, 2);
  std::vector<std::string> gauges = runner.notes().state().gauges;
  if (!named.gauge.empty()) gauges.push_back(named.gauge);
  return check_module(named.module, gauges, runner);
}
