// bench draw MODULE OUT.png|OUT.bmp [VARIABLE=VALUE | click=X,Y]...: the
// frame the host would show after the arguments and one update.
#include <cstdio>

#include "bench/commands/command.h"
#include "bench/draw/picture.h"

int command_draw(int argc, char** argv, const Options& options) {
  if (argc < 4) return -1;
  Bench bench;
  int status = 0;
  if (!open_gauge(bench, argv[2], options, status)) return status;
  if (!apply_arguments(bench, argc, argv, 4)) return 2;
  bench.routine(3);  // gauge_update: the host evaluates the callbacks
  const Image frame = compose(bench);
  if (frame.pixels.empty()) {
    bench.fault("nothing to draw: the first element has no bitmap to draw");
  } else if (!write_image(scaled(frame, options.scale), argv[3])) {
    std::printf("error: cannot write %s\n", argv[3]);
    return 2;
  }
  print_readings(bench);
  return report_faults(bench);
}
