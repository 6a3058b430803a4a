// What a check hands from one process to another, as one record with one
// codec: from a worker to the one the supervisor starts after a call that
// did not return; from a worker to its supervisor when it ends before its
// verdict (the --json file is then written from it); from a panel's check
// to each module's check it runs as a program of its own (what to check)
// and back (the rows, and how the check ended).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bench/battery/measures.h"
#include "bench/battery/row.h"
#include "bench/panel/panel.h"

// A step of a check, which a worker started anew skips when one before it
// found its result, or says the hang of when one before it hung in it.
struct CheckStep {
  enum Kind : uint32_t {
    None,        // between steps
    Load,        // loading the module and installing its gauges
    Unload,      // the first unload, after the first load
    Row,         // a row: the row (its place in check_rows()) for the gauge (its place in Linkage)
    Open,        // a panel window opened: its modules loaded, its gauges installed
    OpenAgain,   // opened again for the window's own rows
    Close,       // the window closed: its gauges uninstalled, its modules unloaded
    CloseAgain,  // closed at the end
    Modules,     // the modules' own checks, each a program of its own
  };
  Kind kind = None;
  uint32_t row = 0, gauge = 0;
  bool operator==(const CheckStep& o) const { return kind == o.kind && row == o.row && gauge == o.gauge; }
  bool operator!=(const CheckStep& o) const { return !(*this == o); }
};
// The step of `row` for the gauge at `gauge` of Linkage's list (0 for a
// row of the file, the gauges together or the window).
CheckStep row_step(const RowDef& row, size_t gauge = 0);

// A row's timed evaluations, left by the inputs row for the cost row of
// the same gauge (kWindowGauges: the window's).
struct TimedOf {
  uint32_t gauge = 0;
  TimedCalls timed;
};
constexpr uint32_t kWindowGauges = 0xFFFFFFFF;

struct CheckState {
  // What a panel's check asks of a module's check it starts: the gauges its
  // window names, and its settings.
  std::vector<std::string> gauges;
  double seconds = 0;
  uint32_t timeout_ms = 0;

  // The check so far: lines said (rows and others), the step under way,
  // each step's result as found, and the rows as ruled.
  uint32_t said = 0;
  CheckStep under;
  std::vector<std::pair<CheckStep, Found>> kept;
  std::vector<CheckRow> rows;

  // What the check learned on the way.
  bool moved = false;           // the module loads away from its preferred base
  std::string one_load;         // why it refuses a second load in one process; empty if it does not
  std::vector<TimedOf> timed;   // the inputs row's evaluations, timed, for the cost row
  std::vector<panel::Hang> hangs;  // a window's calls that did not return, left out from then on
  std::string unopened;         // the call that keeps the window from opening again
  std::string run_files;        // where a panel's module checks hand back their records

  // How it ended: not yet (or its worker was lost before it could say),
  // with its verdict, or stopped for `error`.
  enum End : uint32_t { Running, Verdict, Stopped };
  End end = Running;
  std::string error;
};

// The record as bytes and back. decode is false, and `state` as it was,
// for bytes that are not a whole record of this bench's.
std::string encode(const CheckState& state);
bool decode(const std::string& bytes, CheckState& state);
// The same in a file; false when it cannot be written or read.
bool write_state(const std::string& path, const CheckState& state);
bool read_state(const std::string& path, CheckState& state);
