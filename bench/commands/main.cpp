// bench: a stand-in for the host's panel system, for gauge modules of this
// format.
//
//   bench dump MODULE [--with GAUGE,...] [VARIABLE=VALUE | click=X,Y | fpu=CONTROL | updates=N]...
//   bench draw MODULE OUT.png [--scale N] [VARIABLE=VALUE | click=X,Y]...
//   bench scenario MODULE FILE OUT_DIR [--scale N]   (see scenario.h)
//   bench view MODULE [--scale N] [VARIABLE=VALUE]...  (a live window, view.cpp)
//   bench check MODULE [--seconds S] [--json FILE]     (ready to ship? check.cpp)
//   bench panel PANEL.CFG [--window NN] [--gauges DIR] draw OUT.png [VARIABLE=VALUE | click=X,Y | fpu=CONTROL]...
//   bench panel PANEL.CFG [--window NN] [--gauges DIR] view [VARIABLE=VALUE]...  (panel.cpp)
//   bench panel PANEL.CFG [--window NN] [--gauges DIR] check [--seconds S] [--json FILE] [VARIABLE=VALUE]...
//   --timeout SECONDS: how long one call into the module may take (5)
//   MODULE may be MODULE!GAUGE: that gauge of a module of several, by the
//   name in its header, as panel.cfg names it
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
// to a service, a missing bitmap), or check found it not ready, or panel
// drew a window with a line it could not draw; 2 for a bad command line, a
// bad scenario, a file that is not a gauge module, or a panel.cfg with
// nothing to draw; 3
// when the module called a host service that gauges of this format never
// use.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "bench/battery/runner.h"
#include "bench/core/command_line.h"
#include "bench/commands/command.h"

namespace {

// The commands, each with the words of its usage line and the arguments it
// must have: all of them for a command that takes no more.
struct Command {
  const char* name;
  int (*run)(int, char**, const Options&);
  const char* usage;
  const char* operands[3];  // as a person names them
  bool takes_more;          // variables, clicks and the like after them
};
constexpr Command kCommands[] = {
    {"dump", command_dump, "MODULE [--with GAUGE,...] [VARIABLE=VALUE | click=X,Y | fpu=CONTROL | updates=N]...",
     {"module"}, true},
    {"draw", command_draw, "MODULE OUT.png|OUT.bmp [--scale N] [VARIABLE=VALUE | click=X,Y | updates=N]...",
     {"module", "picture file"}, true},
    {"scenario", command_scenario, "MODULE FILE OUT_DIR [--scale N]",
     {"module", "scenario file", "folder for the frames"}, false},
    {"view", command_view, "MODULE [--scale N] [VARIABLE=VALUE]...", {"module"}, true},
    {"check", command_check, "MODULE [--seconds S] [--json FILE]", {"module"}, false},
    {"panel", command_panel,
     "PANEL.CFG [--window NN] [--gauges DIR] draw OUT.png|OUT.bmp [--scale N] [--smooth]\n"
     "             [VARIABLE=VALUE | click=X,Y | fpu=CONTROL]... | view [--scale N] [--smooth] [VARIABLE=VALUE]...\n"
     "             | check [--seconds S] [--json FILE] [VARIABLE=VALUE]...\n"
     "             (--smooth: each gauge scaled into its rectangle by area, not nearest neighbour)",
     {"panel.cfg", "sub-command (draw, view or check)"}, true},
};

void print_usage(FILE* to) {
  for (const Command& c : kCommands)
    std::fprintf(to, "%s bench %s %s\n", &c == kCommands ? "usage:" : "      ", c.name, c.usage);
  std::fprintf(to,
               "       --timeout SECONDS: how long one call into the module may take (%d)\n"
               "       --seconds S: how long check fuzzes the inputs (%g; 0.1 to 3600, as 0.5)\n"
               "variables, by name in any case or by token number:\n%s",
               kDefaultTimeoutSeconds, kDefaultSeconds, known_variables().c_str());
}

int usage() {
  print_usage(stderr);
  return 2;
}

// What is wrong with the command line, on one line alone: the usage is
// one option away.
int wrong(const std::string& what) {
  std::fprintf(stderr, "error: %s; see --help\n", what.c_str());
  return 2;
}

// Takes "NAME VALUE" out of the arguments. True when NAME is not there
// (`value` as it was) or has a value; false when the end of the line or
// another option ("--...") follows NAME, with `problem` saying so.
bool take(int& argc, char** argv, const char* name, const std::string& needs, std::string& value,
          std::string& problem) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], name)) continue;
    if (i + 1 == argc || std::strncmp(argv[i + 1], "--", 2) == 0)
      return problem = std::string(name) + " needs " + needs, false;
    value = argv[i + 1];
    for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
    argc -= 2;
    return true;
  }
  return true;
}

// "NAME VALUE", VALUE read by `parse` (false for one it does not take), or
// as it was when absent; false, with `problem` saying why, when the value
// is missing or not taken.
template <class Parse>
bool take_parsed(int& argc, char** argv, const char* name, const std::string& needs, Parse parse,
                 std::string& problem) {
  std::string text;
  const int before = argc;
  if (!take(argc, argv, name, needs, text, problem)) return false;
  if (argc == before || parse(text)) return true;
  return problem = std::string(name) + " takes " + needs + ", not \"" + text + "\"", false;
}

// "NAME N": N from 1 to `most`.
bool take_number(int& argc, char** argv, const char* name, int most, int& out, std::string& problem) {
  const auto whole = [&](const std::string& text) {
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || n < 1 || n > most) return false;
    out = int(n);
    return true;
  };
  return take_parsed(argc, argv, name, "a whole number from 1 to " + std::to_string(most), whole, problem);
}

// "--seconds S" (parse_seconds).
bool take_seconds(int& argc, char** argv, double& out, std::string& problem) {
  return take_parsed(argc, argv, "--seconds", "a number of seconds from 0.1 to 3600",
                     [&](const std::string& text) { return parse_seconds(text, out); }, problem);
}

int operand_count(const Command& c) {
  int count = 0;
  while (count < 3 && c.operands[count]) ++count;
  return count;
}

// "check takes one module", "scenario takes a module, a scenario file and a
// folder for the frames".
std::string takes(const Command& c) {
  const int count = operand_count(c);
  std::string s = std::string(c.name) + " takes " + (count == 1 ? "one " : "a ") + c.operands[0];
  for (int i = 1; i < count; ++i) s += std::string(i + 1 < count ? ", a " : " and a ") + c.operands[i];
  return s;
}

// "NAME" alone: true when it is there, taken out of the arguments.
bool take_flag(int& argc, char** argv, const char* name) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], name)) continue;
    for (int j = i; j + 1 <= argc; ++j) argv[j] = argv[j + 1];
    argc -= 1;
    return true;
  }
  return false;
}

// The options, taken out of the arguments; false with `problem` saying
// what is wrong with one.
bool take_options(int& argc, char** argv, Options& options, std::string& problem) {
  int timeout = kDefaultTimeoutSeconds;
  // --window NN: up to three digits, as [Window999].
  const auto window = [&](const std::string& text) {
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    options.window = text;
    return true;
  };
  options.smooth = take_flag(argc, argv, "--smooth");
  if (!take_number(argc, argv, "--scale", 32, options.scale, problem) ||
      !take_number(argc, argv, "--timeout", 3600, timeout, problem) ||
      !take_seconds(argc, argv, options.seconds, problem) ||
      !take(argc, argv, "--json", "a file name", options.json, problem) ||
      !take(argc, argv, "--handoff", "a file name", options.handoff, problem) ||
      !take_parsed(argc, argv, "--window", "the NN of [WindowNN], a whole number from 0", window, problem) ||
      !take(argc, argv, "--gauges", "a folder", options.gauges, problem) ||
      !take(argc, argv, "--with", "gauge names, as A,B", options.with, problem))
    return false;
  options.timeout_ms = uint32_t(timeout) * 1000;
  return true;
}

// The --json file a command line names, read before anything else in it
// can be wrong: the command's first operand is the module (check) or the
// panel.cfg (panel). Empty `path` when it names none.
struct JsonFile {
  std::string path, what = "module", subject;
};
JsonFile json_file(int argc, char** argv) {
  JsonFile file;
  std::vector<std::string> words;  // the command and its operands
  for (int i = 1; i < argc; ++i) {
    const bool option = !std::strncmp(argv[i], "--", 2);
    const bool valued = option && std::strcmp(argv[i], "--smooth") && i + 1 < argc && std::strncmp(argv[i + 1], "--", 2);
    if (!std::strcmp(argv[i], "--json") && valued) file.path = argv[i + 1];
    if (!option) words.push_back(argv[i]);
    i += valued;
  }
  if (!words.empty() && words[0] == "panel") file.what = "panel";
  if (words.size() > 1) file.subject = words[1];
  return file;
}

// Whether the line runs a check: bench check, or bench panel's check.
bool is_check(int argc, char** argv) {
  return (argc >= 2 && !std::strcmp(argv[1], "check")) ||
         (argc >= 4 && !std::strcmp(argv[1], "panel") && !std::strcmp(argv[3], "check"));
}

// What is wrong with the folder --gauges names, or empty.
std::string gauges_problem(const std::string& folder) {
  if (folder.empty()) return "";
  const DWORD found = GetFileAttributesA(folder.c_str());
  if (found == INVALID_FILE_ATTRIBUTES) return "--gauges " + folder + ": no such folder";
  if (!(found & FILE_ATTRIBUTE_DIRECTORY)) return "--gauges " + folder + " is a file, not a folder";
  return "";
}

// --help, or what is wrong with the command line: the exit status, or -1
// with the command to run and its options when the line is sound. A wrong
// line that names a --json file writes its error there: an older file
// must not stand for a check that never ran.
int read_command_line(int& argc, char** argv, Options& options, const Command*& command) {
  for (int i = 1; i < argc; ++i)
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "help")) {
      print_usage(stdout);
      // For a check, what each of its rows checks.
      for (int j = 1; j < argc; ++j)
        if (!std::strcmp(argv[j], "check")) {
          std::printf("\n%s", describe_rows().c_str());
          break;
        }
      return 0;
    }
  const JsonFile json = json_file(argc, argv);
  const auto refuse = [&](const std::string& what) {
    if (!json.path.empty()) check_json_refused(json.path, json.what, json.subject, what);
    return wrong(what);
  };
  std::string problem;
  if (!take_options(argc, argv, options, problem)) return refuse(problem);
  if (argc < 2) {
    if (!json.path.empty()) check_json_refused(json.path, json.what, json.subject, "no command");
    return usage();
  }
  if (!options.handoff.empty() && std::strcmp(argv[1], "check"))
    return refuse("--handoff is for bench check, as a panel's check runs it");
  if (options.smooth && std::strcmp(argv[1], "panel"))
    return refuse("--smooth is for bench panel's draw and view");
  if (!options.with.empty() && std::strcmp(argv[1], "dump")) return refuse("--with is for bench dump");
  for (const Command& c : kCommands) {
    if (std::strcmp(argv[1], c.name)) continue;
    const int count = operand_count(c);
    if (argc - 2 < count) return refuse(takes(c) + "; the " + c.operands[argc - 2] + " is missing");
    if (argc - 2 > count && !c.takes_more)
      return refuse(takes(c) + "; extra argument \"" + argv[2 + count] + "\"");
    if (!options.json.empty() && !is_check(argc, argv))
      return refuse("--json is for bench check and bench panel's check");
    if (const std::string folder = gauges_problem(options.gauges); !folder.empty()) return refuse(folder);
    command = &c;
    return -1;
  }
  std::string names;
  for (const Command& c : kCommands) names += (names.empty() ? "" : ", ") + std::string(c.name);
  return refuse(std::string("no command \"") + argv[1] + "\" (" + names + ")");
}

// The supervisor, set for the command (ARGV without its options, which
// are sound): the live window waits for a new build after a call that did
// not return; check and panel's check say it in the row that hung and go
// on, and when the worker ends before the verdict, the --json file says
// why; panel's draw and view build the window again without the gauge
// that hung, and say it.
int supervise(int argc, char** argv, const Options& options) {
  if (!std::strcmp(argv[1], "view")) return bench_supervise(AfterHang::Restart);
  // A scenario's next worker names the step that hung and makes the sheet
  // of the frames drawn before it (scenario.cpp).
  if (!std::strcmp(argv[1], "scenario")) return bench_supervise(AfterHang::Resume);
  const bool check = !std::strcmp(argv[1], "check");
  const bool panel = !std::strcmp(argv[1], "panel") && argc >= 4;
  const bool panel_check = panel && !std::strcmp(argv[3], "check");
  if (panel && !panel_check) return bench_supervise(AfterHang::Resume);
  if (!check && !panel_check) return bench_supervise();
  std::function<void(const std::string&, const std::string&)> lost;
  GaugeName named{argv[2], ""};
  if (check) gauge_name_problem(argv[2], named);
  if (!options.json.empty() || !options.handoff.empty())
    lost = [settings = CheckSettings{options.seconds, options.timeout_ms, options.json, options.handoff},
            what = check ? "module" : "panel", subject = named.module](const std::string& why, const std::string& notes) {
      check_lost(settings, what, subject, why, notes);
    };
  return bench_supervise(AfterHang::Resume, lost);
}

}  // namespace

extern "C" void load_late_imports();  // USER32, GDI32 and ole32 (late_imports.cpp)

int main(int argc, char** argv) {
  // This process watches; a second one, the worker, does the work and says
  // when it has finished its report. --help and a wrong command line are
  // answered by the first: a worker is started only for a command to carry
  // out. (The worker is given the same command line, from Windows.)
  const bool worker = bench_is_worker(argc, argv);
  if (worker) load_late_imports();
  int status = 2;
  try {
    Options options;
    const Command* command = nullptr;
    status = read_command_line(argc, argv, options, command);
    if (status < 0) status = worker ? command->run(argc, argv, options) : supervise(argc, argv, options);
  } catch (const std::bad_alloc&) {  // the bench's own failure: no module allocates from our heap
    std::fprintf(stderr, "error: the bench ran out of memory (a failure of the bench, not of the module)\n");
  }
  if (worker) bench_work_done();
  return status;
}
