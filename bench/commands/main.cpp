// bench: a stand-in for the host's panel system, for gauge modules of this
// format.
//
//   bench dump MODULE [VARIABLE=VALUE | click=X,Y]...
//   bench draw MODULE OUT.png [--scale N] [VARIABLE=VALUE | click=X,Y]...
//   bench scenario MODULE FILE OUT_DIR [--scale N]   (see scenario.h)
//   bench view MODULE [--scale N] [VARIABLE=VALUE]...  (a live window, view.cpp)
//   bench check MODULE [--seconds N] [--json FILE]     (ready to ship? check.cpp)
//   --timeout SECONDS: how long one call into the module may take (5)
//
// Each loads MODULE as the host does and installs the gauge. dump and draw
// then take the arguments in order, host variables set by name or token
// (Latitude=111131, 148=9830) and clicks at gauge pixels (click=31,31), and
// run one update; dump prints the gauge as the host sees it with every
// callback's result and service call, draw writes the frame the host would
// show (--scale N enlarges it).
//
// Exit status: 0 when all is well; 1 when the module faulted (one "fault:"
// line each: an exception or a call that did not return, broken records,
// the calling convention broken, a text buffer overrun, a bad pointer given
// to a service, a missing bitmap), or check found it not ready; 2 for a bad
// command line, a bad scenario, or a file that is not a gauge module; 3
// when the module called a host service that gauges of this format never
// use.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "bench/commands/command.h"

namespace {

void print_usage(FILE* to) {
  std::fprintf(to,
               "usage: bench dump MODULE [VARIABLE=VALUE | click=X,Y | fpu=CONTROL]...\n"
               "       bench draw MODULE OUT.png|OUT.bmp [--scale N] [VARIABLE=VALUE | click=X,Y]...\n"
               "       bench scenario MODULE FILE OUT_DIR [--scale N]\n"
               "       bench view MODULE [--scale N] [VARIABLE=VALUE]...\n"
               "       bench check MODULE [--seconds N] [--json FILE]\n"
               "       --timeout SECONDS: how long one call into the module may take (5)\n"
               "variables, by name in any case or by token number:\n%s",
               known_variables().c_str());
}

int usage() {
  print_usage(stderr);
  return 2;
}

// Takes "NAME VALUE" out of the arguments; false when NAME is not there.
bool take(int& argc, char** argv, const char* name, std::string& value) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) {
      value = argv[i + 1];
      for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
      argc -= 2;
      return true;
    }
  return false;
}

// "NAME N": N from 1 to `most`, or as it was when absent; false, said, when
// the value is not such a number.
bool take_number(int& argc, char** argv, const char* name, int most, int& out) {
  std::string text;
  if (!take(argc, argv, name, text)) return true;
  char* end = nullptr;
  const long n = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || n < 1 || n > most) {
    std::fprintf(stderr, "error: %s takes a whole number from 1 to %d, not \"%s\"\n", name, most, text.c_str());
    return false;
  }
  out = int(n);
  return true;
}

int run(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "help")) {
      print_usage(stdout);
      return 0;
    }
  Options options;
  int timeout = 5;
  if (!take_number(argc, argv, "--scale", 32, options.scale) ||
      !take_number(argc, argv, "--timeout", 3600, timeout) ||
      !take_number(argc, argv, "--seconds", 3600, options.seconds))
    return 2;
  if (argc < 3) return usage();
  take(argc, argv, "--json", options.json);
  options.timeout_ms = uint32_t(timeout) * 1000;
  const struct {
    const char* name;
    int (*run)(int, char**, const Options&);
  } commands[] = {{"dump", command_dump},   {"draw", command_draw}, {"scenario", command_scenario},
                  {"view", command_view},   {"check", command_check}};
  for (const auto& c : commands)
    if (std::strcmp(argv[1], c.name) == 0) {
      const int status = c.run(argc, argv, options);
      return status < 0 ? usage() : status;
    }
  std::fprintf(stderr, "error: no command \"%s\" (dump, draw, scenario, view, check)\n", argv[1]);
  return usage();
}

}  // namespace

int main(int argc, char** argv) {
  // This process watches; a second one, the worker, does the work and says
  // when it has finished its report.
  if (!bench_is_worker(argc, argv)) return bench_supervise(argc > 1 && std::strcmp(argv[1], "view") == 0);
  int status = 2;
  try {
    status = run(argc, argv);
  } catch (const std::bad_alloc&) {  // the bench's own failure: no module allocates from our heap
    std::fprintf(stderr, "error: the bench ran out of memory (a failure of the bench, not of the module)\n");
  }
  std::fflush(stdout);
  bench_work_done();
  return status;
}
