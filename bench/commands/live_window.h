// What the live windows share (view.cpp: one gauge; panel.cpp: a panel
// window): a window that shows a frame over a status line, redrawn 18 times
// a second, the host's gauge rate; the host variables the keys change (Tab
// picks one, Up and Down step it, Page Up and Page Down step it ten times
// as far; Escape closes); module files watched for a new build.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/commands/command.h"
#include "bench/core/bitmap.h"

// A module's file as a build writes it: a new version is taken once it
// has kept its size and time for a while and opens without a sharing
// error, so a half-written file is never loaded. One that is not whole
// (`whole`, where given: a module cut short) is a build that paused as
// it wrote: it is given longer, and taken as it is only after that.
struct WatchedFile {
  std::string path;
  bool (*whole)(const std::string& path) = nullptr;
  FILETIME time = {};
  uint64_t size = 0;
  DWORD changed_at = 0;  // when time or size last changed
  bool pending = false;  // changed since the last load

  bool read(FILETIME& t, uint64_t& s) const;
  void take_current() { read(time, size); }
  // True once a changed file has settled and can be read.
  bool settled_change();
};
// Whether a module's file is whole: not cut short (WatchedFile::whole).
bool module_file_whole(const std::string& path);

class LiveWindow {
 public:
  virtual ~LiveWindow() = default;

  // VARIABLE=NUMBER arguments from `first` on: set, and listed first for
  // Tab. False after saying what is wrong with one.
  bool take_variables(int argc, char** argv, int first);
  // Opens the window (not shown yet); false, said, when there is no display.
  bool create(const char* window_class);
  // Shows it and runs it until it is closed; the copies go at the end.
  void run();

  void add_token(uint32_t token);
  // The line in the status line (in red) and on the console.
  void say(const std::string& line);
  // A fresh copy of a module's file in the Temp folder, named after
  // `file_name`, to load while a build may overwrite the file; empty when
  // the file cannot be read. The copies go with delete_copies().
  std::string copy_module(const std::string& path, const std::string& file_name);
  void delete_copies();  // one still mapped stays

  Options options;
  std::string command;              // "view", "panel": in the title and the console's lines
  std::string name;                 // what is shown, in the title
  std::string error;                // shown in the status line instead of the values
  std::vector<uint32_t> tokens;     // variables the gauges read, in order
  std::vector<uint32_t> given;      // those named on the command line
  size_t selected = 0;
  double variables[256] = {};
  Image frame;
  HWND window = nullptr;
  std::vector<std::string> copies;  // made by this process, removed at the end

 protected:
  // Every tick: take a new build, update, set `frame` (and `error`).
  virtual void tick() = 0;
  // A left-button press at a pixel of the frame (the window's divided by
  // the scale).
  virtual void click(int x, int y) = 0;
  // The modules' temporary copies go: at the end, and on Ctrl-C.
  virtual void remove_copies() = 0;

  std::string values(bool units) const;  // "Latitude=0 (0.0'N)  [Heading=90 (hdg 90)]"
  // Sized to the frame at the scale asked for, or at the largest whole
  // scale below it that fits the screen; at scale 1 a frame larger than the
  // screen is cut at its right and bottom. Either is said on the console.
  void fit_window();
  void set_title();

 private:
  static LRESULT CALLBACK window_proc(HWND w, UINT message, WPARAM wp, LPARAM lp);
  static BOOL WINAPI console_break(DWORD);
  static LiveWindow* current_;  // the process's one window
  int width() const;
  std::string status() const { return error.empty() ? values(true) : error; }
  int status_lines_height() const;
  void on_timer();
  void paint(HDC dc);
  void key(WPARAM k);
  void press(int x, int y);

  int status_height_ = 18;
  int scale_ = 1;      // the scale the frame is shown at
  std::string fitted_;  // what fit_window said last
};
