// A check is a list of rows. A row is a small record: its name, what it
// checks, what it runs on (the module's file, each gauge, the module's
// gauges together, a panel window), what it needs, and the function that
// finds its result. The rows are grouped in files by family (rows_*.cpp)
// and listed in one table, in the order they are said (rows.cpp). The
// runner (runner.h) does the rest: printing, causes, repeats, the JSON
// file, hangs, the verdict.
#pragma once

#include <string>
#include <vector>

#include "bench/battery/measures.h"

// A row as said.
struct CheckRow {
  // NotRun: what the row checks could not be tried (the module does not
  // load, or an earlier row's finding stops it); said with why, counted
  // apart from the failures, and no verdict is "ready" with one.
  enum Result { Pass, Warn, Fail, NotRun };
  static constexpr const char* kNames[] = {"PASS", "WARN", "FAIL", "SKIP"};
  std::string name;
  Result result;
  std::string found;
  std::string gauge;  // the gauge the row is about, in a module of several
  CheckFigures figures;
  // The bench's arguments that replay what a FAIL found ("dump",
  // "mygauge.gau", "LubePressure=nan", "fpu=0x0372"); empty for none.
  std::vector<std::string> replay;
  std::string fault;    // the bench's line for the fault a FAIL met, if one did
  std::string same_as;  // the earlier row that met the same fault first
  std::string module;   // in a panel's check: the module the row is about
};

// What a row's function found, with its figures, a FAIL's replay and the
// bench's line for the fault it met.
struct Found {
  CheckRow::Result result;
  std::string found;
  CheckFigures figures = {};
  std::vector<std::string> replay = {};
  std::string fault = {};
};

class ModuleSubject;  // a module on the bench (subject.h)
class WindowSubject;  // a panel window on the bench (rows_window.cpp)

// What a row runs on.
enum class RowOn {
  File,      // the module's file, once, loaded or not
  Gauge,     // each gauge of the module, on a fresh load
  Gauges,    // all the module's gauges at once (a module of several)
  Panel,     // a panel.cfg and the window it lays out, said before the modules
  Window,    // a panel window, every gauge installed in one host
  Step,      // a step of a panel's check, said only when it does not end (no function of its own)
};

struct RowDef {
  const char* name;
  const char* checks;  // what it checks, in a few words (bench check --help)
  RowOn on;
  bool needs_load;     // drives the gauges: not run when the module does not load
  bool early;          // runs before the others that drive the gauges, said in its place
  Found (*module_run)(ModuleSubject&, size_t gauge);  // for File, Gauge and Gauges
  Found (*window_run)(WindowSubject&);                // for Panel and Window
};

// Every row, in the order said (rows.cpp).
const std::vector<const RowDef*>& check_rows();
// The rows, a line each: the name, what it is said of, what it checks
// (bench check --help).
std::string describe_rows();

// The rows of each family (rows_*.cpp).
extern const RowDef kFileRow, kImportsRow, kRelocationRow;  // rows_file.cpp
extern const RowDef kRecordsRow, kRoutinesRow;              // rows_records.cpp
extern const RowDef kFpuRow;                                // rows_fpu.cpp
extern const RowDef kInputsRow;                             // rows_inputs.cpp
extern const RowDef kClicksRow;                             // rows_clicks.cpp
extern const RowDef kReloadRow, kTogetherRow;               // rows_reload.cpp
extern const RowDef kMemoryRow, kCostRow;                   // rows_memory.cpp
extern const RowDef kPanelRow, kModuleRow, kWindowRow, kWindowInputsRow, kWindowClicksRow,
    kWindowMemoryRow, kWindowCostRow;                       // rows_window.cpp
