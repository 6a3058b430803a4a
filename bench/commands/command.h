// What the bench's commands share: the command line's options, host
// variables and clicks, opening a gauge as the host does, and the closing
// report. Each command is one file over the core; none knows another.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/core/core.h"

struct Options {
  int scale = 1;                // --scale N: pictures enlarged N times
  uint32_t timeout_ms = kDefaultTimeoutSeconds * 1000;  // --timeout SECONDS: one call into the module
  double seconds = kDefaultSeconds;  // --seconds S: how long check fuzzes the inputs
  std::string json;             // --json FILE: check's rows for a program
  std::string handoff;          // --handoff FILE: what a panel's check asks of this module's, and its answer
  std::string window;           // --window NN: panel's window, as written
  std::string gauges;           // --gauges DIR: where panel finds the modules
  bool smooth = false;          // --smooth: panel's gauges scaled by area
  std::string with;             // --with A,B: dump's other gauges of the module, installed beside the one named
};

// MODULE or MODULE!GAUGE, as panel.cfg names a gauge: the gauge by the
// name in its header, in any case. The file name is the part before the
// last '!' that follows the last folder separator.
struct GaugeName {
  std::string module, gauge;  // gauge empty: every gauge of the module
};
// False, said, when the argument names no module, or ends in '!'.
bool parse_gauge_name(const std::string& argument, GaugeName& named);
// The same, unsaid: what is wrong with the argument, or an empty string.
std::string gauge_name_problem(const std::string& argument, GaugeName& named);

// Loads the module of MODULE[!GAUGE] into the host and installs the gauge
// named, or every gauge of the module (broken records are reported and not
// called); with --with, the gauges it names are installed too, all in
// Linkage's order, and only the one named is returned. Empty when it is not
// a gauge module, has no gauge of that name, or faulted while loading: the
// reason is printed and `status` holds the exit status.
std::vector<Gauge*> open_gauges(Host& host, const std::string& argument, const Options& options, int& status);
// The same for a command that shows one gauge: a module of several gauges
// must be given as MODULE!GAUGE (the gauges are named, exit status 2).
Gauge* open_gauge(Host& host, const std::string& argument, const Options& options, int& status);

// Host variables (VARIABLE=VALUE), clicks (click=X,Y), the host's x87
// control word for the calls after it (fpu=0x027F) and updates with the
// values as they stand (updates=N), in order; false after printing what is
// wrong with one. `update` updates the gauges (by default `gauge`).
bool apply_arguments(Gauge& gauge, int argc, char** argv, int first, const std::function<void()>& update = {});
// The same for any host: `click` takes the click and says what came of it,
// or sets `refused` to why it is no click there; without `update`,
// updates=N is refused.
using ClickRoute = std::function<std::string(int x, int y, std::string& refused)>;
bool apply_arguments(Host& host, const ClickRoute& click, int argc, char** argv, int first,
                     const std::function<void()>& update = {});
// The most updates=N may ask for.
constexpr long kMostUpdates = 10000000;

// A picture's file name must end in .png or .bmp, in any case.
bool is_picture_name(std::string name);

// Where a click may land: on the gauge's picture, its background bitmap
// (any point when it has none to measure). What is wrong with (x, y) for a
// person, "outside the gauge's 63 x 63 pixels (...)", or empty.
std::string click_outside(const Gauge& gauge, int x, int y);

// The variables the bench knows by name, with their units, a line each.
std::string known_variables();
// NAME is no host variable: said on one line, with the known name it
// likely means ("did you mean Latitude?"), else the names it knows.
std::string no_such_variable(const std::string& name);

// A text of at most `max` characters, in double quotes.
std::string quoted(const char* text, size_t max);

// The callbacks' latest results, as the host got them.
void print_readings(const Gauge& gauge);

// Notes, then one "fault:" line each, then the verdict; the exit status.
int report_faults(const Host& host);

// The commands: argv[1] is the command's name, argv[2] the module (for
// panel, the panel.cfg); the command line holds every argument the command
// must have (main.cpp).
int command_dump(int argc, char** argv, const Options& options);
int command_draw(int argc, char** argv, const Options& options);
int command_scenario(int argc, char** argv, const Options& options);
int command_view(int argc, char** argv, const Options& options);
int command_check(int argc, char** argv, const Options& options);
int command_panel(int argc, char** argv, const Options& options);
// panel's check (panel_check.cpp): argv[at] is "check", the variables follow.
int panel_check(const std::string& cfg, std::optional<int> window, int argc, char** argv, int at,
                const Options& options);
