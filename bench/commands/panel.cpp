// bench panel PANEL.CFG [--window NN] [--gauges DIR] draw OUT.png|OUT.bmp [VARIABLE=VALUE | click=X,Y | fpu=CONTROL]...
// bench panel PANEL.CFG [--window NN] [--gauges DIR] view [VARIABLE=VALUE]...
//
// One window of a panel.cfg (--window NN; the first by default) as the host
// shows it, every gauge in one host, each module loaded once from the
// gauges folder (--gauges; the panel.cfg's own folder by default). How the
// lines are read and placed, what a gauge named on two lines does, and how
// missing pieces are shown: bench/panel/panel.h.
//
// draw takes the arguments in order, host variables for every gauge and
// clicks at pixels of the window (as drawn at --scale 1), each going to the
// gauge under it in that gauge's own pixels; then every gauge is updated
// once and the window written. view is the live window of view.cpp for the
// whole panel: a click goes to the gauge under the pointer, Tab cycles every
// variable any gauge reads, a module rebuilt is loaded again, a panel.cfg
// or window bitmap changed opens the panel afresh, and a gauge
// that faults is outlined in red while the others go on.
//
// A call that does not return: the supervisor ends the worker and starts
// another, which builds the window again without it (bench/panel/panel.h)
// and says it as a fault of that gauge and line; draw's report is held
// until the end, so that only the worker that finishes says it.
//
// The report: one "error:" line for each line that could not be drawn as
// written, one "fault:" line for each fault, naming the gauge and its line,
// "drawn: N of M gauge lines", then the verdict. Exit status 0 when every
// line was drawn and nothing faulted; 1 when the picture was written with a
// line not drawn or a gauge that faulted; 2 when nothing could be drawn (a
// bad command line, a panel.cfg that cannot be opened or has no such
// window, a picture that cannot be written).
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/battery/window_check.h"
#include "bench/commands/command.h"
#include "bench/commands/live_window.h"
#include "bench/core/supervisor.h"
#include "bench/draw/picture.h"
#include "bench/panel/panel.h"

namespace {

void print_faults(const panel::Panel& p, FILE* to) {
  for (const std::string& n : p.host.notes) std::fprintf(to, "note: %s (not a fault: hosts do not look)\n", n.c_str());
  for (const panel::Slot& s : p.slots)
    for (const std::string& f : s.faults) std::fprintf(to, "fault: %s: %s\n", s.label().c_str(), f.c_str());
}

// The window's hangs so far, left out of `p`, and where each call is made
// from now on; false, said, when the worker before hung where the window
// cannot leave it out.
bool leave_out_hangs(CheckNotes& notes, panel::Panel& p) {
  notes.read();
  if (!carry_hangs(notes, !notes.hung().empty(), p.hung)) {
    std::printf("fault: %s\nFAULTS FOUND\n", notes.hung().c_str());
    return false;
  }
  notes.under({CheckStep::Open});
  p.entering = [&notes](const std::string& place) { notes.trying(place); };
  return true;
}

// The report of a worker, held in a file of its own until the worker has
// closed the window: a worker ended for a call that did not return says
// nothing, and the one after it says the whole report once. (The file goes
// with its last handle, however the worker ends.)
class HeldReport {
 public:
  HeldReport() {
    const std::string path = module_copy_path("report", 0, ".txt");
    file_ = _open(path.c_str(), _O_CREAT | _O_TRUNC | _O_RDWR | _O_BINARY | _O_TEMPORARY, _S_IREAD | _S_IWRITE);
    if (file_ < 0) return;
    std::fflush(stdout);
    out_ = _dup(1);
    _dup2(file_, 1);
  }
  ~HeldReport() {
    if (file_ < 0) return;
    std::fflush(stdout);
    _dup2(out_, 1);
    _close(out_);
    _lseek(file_, 0, SEEK_SET);
    char block[4096];
    for (int n; (n = _read(file_, block, sizeof block)) > 0;) _write(1, block, unsigned(n));
    _close(file_);
  }
  HeldReport(const HeldReport&) = delete;
  HeldReport& operator=(const HeldReport&) = delete;

 private:
  int file_ = -1, out_ = -1;
};

int draw(panel::Panel& p, int argc, char** argv, int at, const Options& options) {
  if (at + 1 >= argc) {
    std::fprintf(stderr, "error: panel draw takes a picture file; the picture file is missing\n");
    return 2;
  }
  const char* out = argv[at + 1];
  if (!is_picture_name(out)) {
    std::fprintf(stderr, "error: the picture's name must end in .png or .bmp, not \"%s\" (bench panel "
                 "PANEL.CFG draw OUT.png [VARIABLE=VALUE | click=X,Y | fpu=CONTROL]...)\n", out);
    return 2;
  }
  HeldReport held;
  CheckNotes notes;
  if (!leave_out_hangs(notes, p)) return 1;
  p.load();
  if (!apply_arguments(p.host, [&](int x, int y, std::string&) { return p.click(x, y); }, argc, argv, at + 2)) return 2;
  const Image& frame = p.frame();
  if (std::string why; !write_image(frame, out, options.scale, &why)) {
    std::fprintf(stderr, "error: %s\n", cannot_write(out, why).c_str());
    return 2;
  }
  const std::vector<std::string> errors = p.errors();
  for (const std::string& e : errors) std::printf("error: %s\n", e.c_str());
  print_faults(p, stdout);
  // Unloaded before the verdict: a module_deinit that does not return is
  // said by the worker after this one, never after a "no faults".
  const int drawn = p.drawn();
  const bool faulted = p.faulted();
  p.unload();
  std::printf("drawn: %d of %d gauge lines\n%s\n", drawn, p.gauge_lines(), faulted ? "FAULTS FOUND" : "no faults");
  return faulted || !errors.empty() ? 1 : 0;
}

// The live window: each module is loaded from a copy of its file, watched
// for a new build; the panel.cfg and the window's bitmap are watched too,
// and a change to either opens the panel afresh.
struct PanelViewer : LiveWindow {
  CheckNotes notes;                 // the window's hangs, for the worker after this one
  std::unique_ptr<panel::Panel> p;  // null while the panel.cfg cannot be drawn
  std::string cfg;
  std::optional<int> number;
  WatchedFile cfg_file, background_file;
  std::vector<WatchedFile> files;   // one per module file, as p->modules
  size_t said = 0;                  // fault lines printed
  bool faulted = false;

  LoadResult load_copy(Host& host, const std::string& path, const std::string& file_name) {
    const std::string copy = copy_module(path, file_name);
    if (copy.empty()) return {.error = "cannot read " + path};
    LoadResult loaded = host.load(copy, {.name = file_name});
    for (size_t at; (at = loaded.error.find(copy)) != std::string::npos;) loaded.error.replace(at, copy.size(), path);
    return loaded;
  }

  // The panel as the files stand: read, its modules loaded from copies.
  void start(std::unique_ptr<panel::Panel> opened) {
    p = std::move(opened);
    error.clear();
    files.clear();
    said = 0;
    background_file = {.path = p->background_path()};
    background_file.take_current();
    p->entering = [this](const std::string& place) { notes.trying(place); };
    p->load([this](Host& h, const std::string& path, const std::string& n) { return load_copy(h, path, n); });
    for (const panel::ModuleFile& m : p->modules) {
      files.push_back({.path = m.path, .whole = module_file_whole});
      files.back().take_current();
    }
    for (const std::string& e : p->errors()) say("error: " + e);
  }

  // After the panel.cfg or the bitmap changed: everything goes, and the
  // panel is read again; what is wrong with it now is said, and the
  // window waits for the next change.
  void reopen() {
    remove_copies();
    auto fresh = std::make_unique<panel::Panel>();
    fresh->host.timeout_ms = options.timeout_ms;
    fresh->smooth = options.smooth;
    std::string fatal;
    if (!fresh->open(cfg, number, options.gauges, fatal)) {
      for (const std::string& e : fresh->errors()) say("error: " + e);
      return say("error: " + fatal);
    }
    std::printf("panel: %s read again\n", cfg.c_str());
    std::fflush(stdout);
    keep_hangs(notes, {});  // a panel afresh tries every call again
    start(std::move(fresh));
  }

  void tick() override {
    const bool cfg_changed = cfg_file.settled_change();
    if (cfg_changed || (p && background_file.settled_change())) reopen();
    if (!p) return;
    for (size_t i = 0; i < files.size(); ++i)
      if (!files[i].path.empty() && files[i].settled_change()) {
        p->reload(p->modules[i]);
        keep_hangs(notes, p->hung);
        std::printf("panel: %s loaded\n", files[i].path.c_str());
        std::fflush(stdout);
        error.clear();
        for (const panel::Slot& s : p->slots)
          if (!s.problem.empty() && s.module == i) say("error: " + s.problem);
      }
    std::copy(std::begin(variables), std::end(variables), std::begin(p->host.variables));
    frame = p->frame();
    for (uint32_t token : p->variables()) add_token(token);
    size_t n = 0;
    for (const panel::Slot& s : p->slots)
      for (const std::string& f : s.faults)
        if (n++ >= said) {
          faulted = true;
          say("fault: " + s.label() + ": " + f);
        }
    said = n;
  }

  void click(int x, int y) override {
    if (p) p->click(x, y);
  }

  void remove_copies() override {
    if (p) p->unload();
    p.reset();
    delete_copies();
  }
};

int view(std::unique_ptr<panel::Panel> p, std::optional<int> window, int argc, char** argv, int at,
         const Options& options) {
  PanelViewer v;
  if (!v.take_variables(argc, argv, at + 1)) return 2;
  v.options = options;
  v.command = "panel";
  v.cfg = p->cfg_path;
  v.number = window;
  v.name = v.cfg.substr(v.cfg.find_last_of("/\\") + 1) + " " + p->window.name;
  if (!leave_out_hangs(v.notes, *p)) return 1;
  if (!v.create("BenchPanel")) return 2;
  v.cfg_file = {.path = v.cfg};
  v.cfg_file.take_current();
  v.start(std::move(p));
  v.tick();
  v.run();
  return v.faulted ? 1 : 0;
}

}  // namespace

int command_panel(int argc, char** argv, const Options& options) {
  if (argc < 4) return 2;  // main.cpp has said what is missing
  std::optional<int> window;
  if (!options.window.empty()) window = std::atoi(options.window.c_str());  // its digits, checked by main.cpp
  // The check loads the panel afresh for its parts, one host at a time.
  if (!std::strcmp(argv[3], "check")) return panel_check(argv[2], window, argc, argv, 3, options);
  auto p = std::make_unique<panel::Panel>();
  p->host.timeout_ms = options.timeout_ms;
  p->smooth = options.smooth;
  std::string fatal;
  if (!p->open(argv[2], window, options.gauges, fatal)) {
    for (const std::string& e : p->errors()) std::fprintf(stderr, "error: %s\n", e.c_str());
    std::fprintf(stderr, "error: %s\n", fatal.c_str());
    return 2;
  }
  const std::string sub = argv[3];
  if (sub == "draw") return draw(*p, argc, argv, 3, options);
  if (sub == "view") return view(std::move(p), window, argc, argv, 3, options);
  std::fprintf(stderr, "error: no panel sub-command \"%s\" (draw, view, check)\n", argv[3]);
  return 2;
}
