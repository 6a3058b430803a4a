// One window of a panel.cfg as the host shows it: its background, and every
// gauge its lines name, all in one host, each module loaded once however
// many lines name it. What `bench panel` draws, shows live and checks.
//
// Where things are:
//   - the background is file= in the folder of the panel.cfg; the window is
//     as many pixels as the bitmap;
//   - the gauge lines' numbers are in size_mm units, mapped onto those
//     pixels (size_mm absent: the bitmap's own pixels; its height absent:
//     the bitmap's aspect). A window with no bitmap to read is size_mm
//     pixels, or as large as its gauges reach;
//   - a gauge's width and height are in those units too; absent, the gauge's
//     own size (its background bitmap's pixels) counted in units; a width
//     alone keeps the gauge's aspect. An edge in pixels is the unit edge
//     times pixels / units, rounded to the nearest pixel, so gauges that
//     meet in units meet in pixels;
//   - a gauge's frame is scaled into its rectangle by nearest neighbour: a
//     window pixel shows the gauge pixel under its centre, and a click on
//     it goes to that gauge pixel. Black is transparent, as in a frame.
//     With `smooth`, by area instead: a window pixel is the mean of the
//     gauge pixels it covers, each weighted by how much of it it covers,
//     black ones counting as what is under them (what a smaller gauge's
//     labels look like at the panel's size); a click goes as before.
//
// Modules: module!gauge names the file `module` in the gauges folder, tried
// as written, then with .gau, then with .dll (the first that exists); the
// gauge is the one whose header has that name, in any case.
//
// One gauge on two lines: a module's records exist once in the process, and
// the host's install writes into them, so the second line would install
// the same records again. The bench draws the gauge at its first line and
// refuses the second with a message naming both lines; the second line's
// rectangle is outlined.
//
// What cannot be drawn (a line panel.cfg cannot read, a missing bitmap,
// module or gauge, a refused line) is one message naming its line, and the
// rest is drawn; a missing gauge's rectangle is outlined (a gauge that
// cannot give its size is outlined 32 units square). So is a gauge wholly or
// partly outside the window. A gauge that faults is outlined in red with
// the word "fault"; the others go on.
//
// A call that does not return: the supervisor ends the worker and starts
// another, which builds the window again without it (`hung`, where the
// worker before said it was in `entering`). A gauge whose call hung is
// placed and outlined as faulted, and never called; a module whose loading
// hung is not loaded, each of its gauges so outlined; a module whose
// module_deinit hung is loaded, and left loaded when the window closes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/core/core.h"
#include "bench/draw/picture.h"
#include "bench/panel/panel_config.h"

namespace panel {

// A call into a module that did not return in a worker before this one:
// where the window made it (Panel::entering) and the supervisor's line.
struct Hang {
  std::string place, call;
};

// One gauge line of the window, as placed.
struct Slot {
  GaugeLine line;
  size_t module = 0;                // its module file, in Panel::modules
  Gauge* gauge = nullptr;           // null: not drawn, and `problem` (or `left_out`) says why
  std::string problem;              // "panel.cfg:9: gauge02: ..."
  int first_line = 0;               // a second line for a gauge: the first one's index, from 1
  bool left_out = false;            // a call of its own or its module's loading hung: not called
  std::vector<std::string> faults;  // the host's fault lines while in this gauge's calls
  Image picture;                    // the gauge's latest frame, at its own size
  int left = 0, top = 0, right = 0, bottom = 0;  // in window pixels, as drawn last

  bool faulted() const { return left_out || (gauge && (!faults.empty() || gauge->module.faulted)); }
  bool holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  std::string label() const;        // "three_gauges!middle (gauge03, line 9)"
};

// One module the window names, loaded once.
struct ModuleFile {
  std::string name;        // as the first line naming it writes it
  std::string key;         // the file as Windows tells files apart: its full path, normalized
  std::string path;        // the file found in the gauges folder; empty: none
  Module* module = nullptr;
  std::string error;       // why it is not loaded
};

class Panel {
 public:
  // How a module file is loaded: Host::load by default; the live window
  // loads a copy, so a build can overwrite the file.
  using Loader = std::function<LoadResult(Host&, const std::string& path, const std::string& name)>;

  Panel() = default;
  ~Panel() { unload(); }
  Panel(const Panel&) = delete;
  Panel& operator=(const Panel&) = delete;

  // Reads panel.cfg, picks the window (by number; absent: the first) and
  // reads its background. False when nothing can be drawn (the file cannot
  // be opened, has no such window); `fatal` says why.
  bool open(const std::string& cfg_path, std::optional<int> window, const std::string& gauges_dir,
            std::string& fatal);
  // Loads every module the lines name, once each, and installs every gauge
  // named, in line order; each is placed by its size, not yet updated.
  void load(const Loader& loader = {});
  // Unloads one module and loads its file again (a new build), installing
  // its gauges at the lines that name them; its hangs are forgotten.
  void reload(ModuleFile& file);
  void unload();  // every module (but one whose module_deinit hung)

  // One frame: every gauge updated (the host's variables as they stand)
  // and composed, then the window drawn (into the same pixels each time).
  const Image& frame();
  // A left-button press at a window pixel: to the last-drawn gauge holding
  // it, at the gauge pixel shown there. What happened, in a few words.
  std::string click(int x, int y);

  // Lines that say what could not be drawn as written (a line panel.cfg
  // could not read, the background, a gauge line, a gauge outside the
  // window as last laid out), in line order; the faults are in each slot.
  std::vector<std::string> errors() const;
  bool faulted() const;
  int drawn() const;  // gauge lines drawn
  // The window's bitmap file (file= in the folder of the panel.cfg), or
  // empty when the window names none.
  std::string background_path() const;
  int gauge_lines() const;  // every gauge line of the window, read or not
  // The host variables the gauges read, first seen first.
  const std::vector<uint32_t>& variables() const { return variables_; }

  Host host;
  bool smooth = false;              // gauges scaled by area, not nearest neighbour
  // Told before each call into a module where the window makes it: "line 9"
  // (that line's gauge: install, update, click), "load KEY" or "unload KEY"
  // (a module file by its key). Null: not told.
  std::function<void(const std::string& place)> entering;
  std::vector<Hang> hung;           // before load(): calls that did not return, left out
  std::string cfg_path, gauges_dir;
  Window window;
  std::vector<Slot> slots;          // in line order
  std::vector<ModuleFile> modules;  // in the order first named

 private:
  std::string folder() const;  // the gauges folder, with a separator at its end
  std::string find_module(const std::string& name) const;
  const Hang* hang_at(const std::string& place) const;
  void enter(const std::string& place) const {
    if (entering) entering(place);
  }
  static std::string place_of(const Slot& slot) { return "line " + std::to_string(slot.line.line); }
  void load_module(ModuleFile& file);
  void place_gauges(ModuleFile& file);
  void take_faults(Slot& slot, size_t since);
  void size_window();
  void place(Slot& slot) const;
  void lay_out();

  Loader loader_;
  std::vector<std::string> config_errors_;
  std::string background_error_;
  Image background_;
  Image window_;                // the latest frame
  int width_ = 0, height_ = 0;  // the window, in pixels
  std::vector<uint32_t> variables_;
};

}  // namespace panel
