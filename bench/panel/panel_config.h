// Reads a panel.cfg as a pilot edits it: its [WindowNN] sections, each with
// a background bitmap, a coordinate size and the gauges placed on it.
//
//   [Window00]
//   file=panel.bmp                          background, a BMP next to panel.cfg
//   size_mm=640,240                         the coordinates the gauge lines use
//   gauge00=vaneo2!vaneo2, 400, 130, 63, 63 module!gauge, x, y[, width[, height]]
//
// Keys in any case and any order, // and ; comments, CR LF and a UTF-8
// byte-order mark are fine. Other sections (such as [Window Titles]) and
// other keys are the host's business and are passed over.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace panel {

// One gaugeNN= line.
struct GaugeLine {
  int line = 0;        // in the file, from 1
  std::string key;     // as written, e.g. "gauge03"
  std::string module;  // before the '!': the module's file name without extension
  std::string gauge;   // after it: the name in the gauge's header
  int x = 0, y = 0;    // top-left corner, in the window's coordinates
  // Absent: the gauge's own size. A width alone: the height keeps the
  // gauge's aspect.
  std::optional<int> width, height;
};

// size_mm=W[,H]: a height alone is never written; absent, it keeps the
// bitmap's aspect.
struct Extent {
  int width = 0;
  std::optional<int> height;
};

struct Window {
  int line = 0;      // of its [WindowNN]
  int last_line = 0; // the last line of its section
  int number = 0;    // NN
  std::string name;  // the section as written, "[Window00]"
  std::vector<int> again;  // lines of later sections of its number, which the host passes over
  std::string file;  // the background bitmap; empty if the window names none
  std::optional<Extent> size_mm;  // absent: the bitmap's own size
  std::vector<GaugeLine> gauges;  // in line order
  int unread_gauges = 0;          // gauge lines that could not be read (each an error)
};

// The most a coordinate, width, height or size_mm may be, either way: far
// past any panel, and well inside the sums that place a gauge.
constexpr int kMostUnits = 100000;

// What reading gives: every window it could read, and one message for each
// line it could not, in line order ("panel.cfg:7: ..."). A file with any
// message is not read as the pilot meant it.
struct PanelConfig {
  std::vector<Window> windows;
  std::vector<std::string> errors;

  bool ok() const { return errors.empty(); }
  const Window* window(int number) const;  // null if there is no such section
};

// `name` is what the messages call the file.
PanelConfig read_panel_config(std::string_view text, const std::string& name);
PanelConfig read_panel_config_file(const std::string& path);

}  // namespace panel
