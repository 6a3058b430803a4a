// bench panel PANEL.CFG [--window NN] [--gauges DIR] check [--seconds S]
// [--json FILE] [VARIABLE=VALUE]...: is a panel window ready to fly? The
// panel row (every line read, every module and gauge found, inside the
// window, none overlapping), then each module the window names checked as
// bench check checks it, then the window's own rows (listed in
// bench/battery/rows_window.cpp); the verdict, exit status and --json file
// as bench check's; 2 when the panel.cfg cannot be used at all.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/battery/window_check.h"
#include "bench/commands/command.h"

int panel_check(const std::string& cfg, std::optional<int> window, int argc, char** argv, int at,
                const Options& options) {
  Runner runner({options.seconds, options.timeout_ms, options.json, ""}, "panel", cfg);
  if (!runner.start()) {
    std::fprintf(stderr, "error: cannot write the --json file %s: %s\n", options.json.c_str(), std::strerror(errno));
    return 2;
  }
  WindowSubject w(cfg, window, options.gauges, runner);
  w.set_variables = [&](Host& host) {
    const ClickRoute no_clicks = [](int, int, std::string& refused) {
      refused = "panel check takes variables only";
      return std::string();
    };
    return apply_arguments(host, no_clicks, argc, argv, at + 1);
  };
  return check_window(w);
}
