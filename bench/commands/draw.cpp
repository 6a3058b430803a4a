// bench draw MODULE OUT.png|OUT.bmp [VARIABLE=VALUE | click=X,Y]...: the
// frame the host would show after the arguments and one update.
#include <cstdio>
#include <string>

#include "bench/commands/command.h"
#include "bench/draw/picture.h"

int command_draw(int argc, char** argv, const Options& options) {
  if (!is_picture_name(argv[3])) {
    std::fprintf(stderr, "error: the picture's name must end in .png or .bmp, not \"%s\" "
                 "(bench draw MODULE OUT.png [VARIABLE=VALUE | click=X,Y]...)\n", argv[3]);
    return 2;
  }
  // Said before any work: the module is not loaded for a picture with nowhere to go.
  const std::string folder = missing_folder(argv[3]);
  if (!folder.empty()) {
    std::fprintf(stderr, "error: no folder %s for %s\n", folder.c_str(), argv[3]);
    return 2;
  }
  Host host;
  int status = 0;
  Gauge* gauge = open_gauge(host, argv[2], options, status);
  if (!gauge) return status;
  if (!apply_arguments(*gauge, argc, argv, 4)) return 2;
  gauge->routine(Routine::Update);  // the host evaluates the callbacks
  const Image frame = compose(*gauge);
  if (frame.pixels.empty()) {
    host.fault("nothing to draw: the first element has no bitmap to draw");
  } else if (std::string why; !write_image(frame, argv[3], options.scale, &why)) {
    std::fprintf(stderr, "error: %s\n", cannot_write(argv[3], why).c_str());
    return 2;
  }
  print_readings(*gauge);
  return report_faults(host);
}
