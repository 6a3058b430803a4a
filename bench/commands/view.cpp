// bench view MODULE [--scale N] [VARIABLE=VALUE]...: a live window for a
// gauge maker. The gauge is updated and drawn 18 times a second, the host's
// gauge rate; a click goes through the gauge's mouse list; the keyboard
// changes the host variables the gauge reads (Tab picks one, Up and Down
// step it, Page Up and Page Down step it ten times as far); the values stand
// in the title and the status line. The module is loaded from a copy, so a
// build can overwrite the file: once the file is whole and has stopped
// changing, the window loads the new build and goes on. A fault is shown in
// the window and printed on the console, and the window stays; after a call
// that did not return, the supervising process opens the window again,
// waiting for the next build. Exit status 1 when the module faulted.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/commands/live_window.h"
#include "bench/draw/picture.h"

namespace {

struct Viewer : LiveWindow {
  WatchedFile file;
  std::string file_name;            // the module file's own name: its copies are named after it
  std::string copy;
  std::string gauge_name;           // MODULE!GAUGE: the gauge shown; empty: the module's only one
  bool wrong_gauge = false;         // no such gauge, or several and none named
  std::unique_ptr<Host> host;
  Gauge* gauge = nullptr;           // of the module loaded, if one is
  bool faulted = false;             // the module faulted at some point
  size_t faults_printed = 0;

  // Messages name the user's file, not the copy.
  std::string named(std::string text) const {
    for (size_t at; !copy.empty() && (at = text.find(copy)) != std::string::npos;)
      text.replace(at, copy.size(), file.path);
    return text;
  }
  // A fresh copy of the file, loaded and installed; the old one goes first.
  void load() {
    gauge = nullptr;
    host.reset();
    error.clear();
    faults_printed = 0;
    copy = copy_module(file.path, file_name);
    if (copy.empty()) return say("error: cannot read " + file.path);
    tokens = given;  // a new build may read other variables
    selected = 0;
    host = std::make_unique<Host>();
    host->timeout_ms = options.timeout_ms;
    const LoadResult loaded = host->load(copy, {.name = file_name});
    if (!loaded) {
      const bool fault = loaded.status == LoadResult::Faulted;
      faulted |= fault;
      say(named((fault ? "fault: " : "error: ") + loaded.error));
      host.reset();
      return;
    }
    Module& module = *loaded.module;
    if (const std::string why = module.gauge_choice_error(gauge_name, true, file.path); !why.empty()) {
      wrong_gauge = true;
      return say("error: " + why);
    }
    gauge = gauge_name.empty() ? &module.gauge() : module.find_gauge(gauge_name);
    name = file_name + "!" + gauge->name();  // the title names the gauge, as panel.cfg does
    set_title();
    gauge->check_records();
    gauge->install();
    for (uint32_t token : gauge->variables_read()) add_token(token);
    std::printf("view: %s loaded\n", file.path.c_str());
    std::fflush(stdout);
  }

  void update() {
    if (!gauge) return;
    std::copy(std::begin(variables), std::end(variables), std::begin(host->variables));
    host->calls.clear();
    gauge->routine(Routine::Update);  // the callbacks run
    for (uint32_t token : gauge->variables_read()) add_token(token);  // what it reads for itself
    host->calls.clear();
    Image drawn = compose(*gauge);
    if (!drawn.pixels.empty()) frame = std::move(drawn);
    for (; faults_printed < host->problems.size(); ++faults_printed) {
      faulted = true;
      say("fault: " + host->problems[faults_printed]);
    }
  }

  void tick() override {
    if (file.settled_change()) load();
    update();
  }

  void click(int x, int y) override {
    if (gauge) gauge->click(x, y);
  }

  void remove_copies() override {
    gauge = nullptr;
    host.reset();
    delete_copies();
  }
};

}  // namespace

int command_view(int argc, char** argv, const Options& options) {
  Viewer v;
  if (!v.take_variables(argc, argv, 3)) return 2;
  v.options = options;
  GaugeName named;
  if (!parse_gauge_name(argv[2], named)) return 2;
  v.command = "view";
  v.file.path = named.module;
  v.file.whole = module_file_whole;
  v.gauge_name = named.gauge;
  v.file_name = v.file.path.substr(v.file.path.find_last_of("/\\") + 1);
  v.name = v.file_name;
  if (!v.create("BenchView")) return 2;
  // After a call that did not return, the supervisor opens the window
  // again: it shows why and waits for the next build of the file.
  const char* hung = std::getenv("BENCH_HUNG");
  v.file.take_current();
  if (hung && *hung) {
    v.faulted = true;
    v.error = std::string("fault: ") + hung + "; waiting for a new build of " + v.file.path;
  } else {
    v.load();
    if (v.wrong_gauge) {
      DestroyWindow(v.window);
      v.remove_copies();
      return 2;
    }
    v.update();
  }
  v.run();
  return v.faulted ? 1 : 0;
}
