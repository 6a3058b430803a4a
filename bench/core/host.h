// The bench host: loads a gauge module the way the host's panel system does,
// gives it a service table that records every call, drives its routines and
// callbacks, and checks every call into the module for the calling
// convention. One Bench at a time per process (the services are plain
// routines with no context of their own).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "bench/core/pe.h"
#include "frame/records.h"

// What one call into the module did; filled by bench_call (call.S).
struct BenchCall {
  uint32_t eax = 0, edx = 0;
  uint8_t st0[12] = {};          // ST(0) on return, 80 bits, if any was left
  int32_t popped = 0;            // bytes of arguments the callee removed
  uint32_t fpu_status = 0;       // FPU status word on return (before ST(0) is taken)
  uint32_t registers_kept = 0;   // EBX, ESI, EDI and EBP preserved
  uint16_t control_in = 0;       // FPU control word to call with, 0: unchanged
  uint16_t control_out = 0;      // FPU control word on return
  uint16_t fpu_tags = 0xFFFF;    // FPU tag word on return: 2 bits a register, 3 empty
  uint16_t direction_flag = 0;   // 1 when the callee left the direction flag set
  bool faulted = false;          // the call raised an exception or did not finish
  int fpu_depth() const;         // values left on the x87 stack
  bool st0_loaded() const { return fpu_depth() > 0; }
  long double st0_value() const;
  double st0_double() const { return static_cast<double>(st0_value()); }
  bool st0_is(uint64_t double_bits) const;  // ST(0) is exactly that double, widened
};
// call.S writes these by offset.
static_assert(offsetof(BenchCall, eax) == 0);
static_assert(offsetof(BenchCall, edx) == 4);
static_assert(offsetof(BenchCall, st0) == 8);
static_assert(offsetof(BenchCall, popped) == 20);
static_assert(offsetof(BenchCall, fpu_status) == 24);
static_assert(offsetof(BenchCall, registers_kept) == 28);
static_assert(offsetof(BenchCall, control_in) == 32);
static_assert(offsetof(BenchCall, control_out) == 34);
static_assert(offsetof(BenchCall, fpu_tags) == 36);
static_assert(offsetof(BenchCall, direction_flag) == 38);

extern "C" void bench_call(const void* routine, const uint32_t* args, uint32_t arg_bytes,
                           BenchCall* out);
extern "C" int bench_call_depth;            // calls into the module under way (call.S)
constexpr int kMaxCallDepth = 16;           // nesting call.S keeps frames for
constexpr int kServiceTableEntries = 64;    // entries of the bench's service table

// One call the module made to a host service.
struct ServiceCall {
  uint32_t offset;
  uint32_t args[3];
  int arg_count;
};
const char* service_name(uint32_t offset);

// What the host does with a click: a left-button press, the event the
// homing gauge's area asks for.
constexpr uint32_t ClickEventFlag = 0x20000000;

// The latest value a callback gave, per element (and per axis of a slider).
struct Reading {
  ElementHeader* element = nullptr;
  int axis = -1;            // 0 = x, 1 = y for a slider, -1 otherwise
  BenchCall call;           // result in call.st0
  std::string text;         // string elements: the text written
  bool overflow = false;    // string elements: wrote outside the buffer
};

// What a call into the module gives back, and how: a leaf (callback or
// mouse handler) runs under the bench's chosen control word.
enum class Returns { Nothing, Word, Double };

class Bench {
 public:
  Bench();
  ~Bench();

  // Loads and checks a module; false with `error` set (one line) if it is not
  // a gauge module of this format, or it faulted while Windows loaded it
  // (then `load_fault` is set too). Nothing of the module runs before the
  // file itself has been checked.
  bool load(const std::string& path);
  bool load_fault = false;
  // Take the module's preferred address range first, so Windows must move
  // it, as in a panel of many gauges built for the same base.
  bool reserve_preferred_base = false;
  bool moved_failed = false;            // it could not be loaded moved

  // The host variables the gauge reads: named in its records, and read
  // through read_variable in the calls recorded so far; first seen first.
  std::vector<uint32_t> variables_read();

  // Gauge routines by header order: 0 query, 1 install, 2 initialize,
  // 3 update, 4 generate, 5 draw, 6 uninstall.
  uint32_t routine(int index, uint32_t arg = 0);
  static const char* routine_name(int index);

  // Host behaviour.
  // By reference and as bytes: a double passed through the x87 would lose a
  // signalling NaN's signal.
  void set_variable(uint32_t token, const double& value) {
    std::memcpy(&variables[token & 255], &value, sizeof value);
  }
  // What the host does while it works through the tree (the bench does it in
  // update_elements): for every element of the gauge in tree order, refresh
  // its embedded variables from the store and call its callbacks.
  void evaluate();
  bool click(int x, int y);            // dispatch through the registered mouse list
  void click_area(MouseArea* area, int x, int y);  // that area's handler, for (x, y)

  // Every call into the module goes through here (guard.cpp): an exception
  // in it, a call that does not return within timeout_ms, or calls nested
  // deeper than call.S keeps are reported as faults, and after a fault the
  // module is not called again. Also checked: arguments removed, EBX, ESI,
  // EDI and EBP kept, the control word given back, the direction flag
  // clear, and exactly what the call returns on the x87 stack.
  BenchCall call_checked(const char* what, const void* routine, const uint32_t* args,
                         uint32_t arg_bytes, int expect_popped, Returns returns = Returns::Double,
                         bool leaf = true);
  uint32_t timeout_ms = 5000;             // timed in a worker (bench_is_worker)
  bool faulted = false;                 // the module faulted: no more calls into it
  // Exception flags a callback leaves raised are no fault of a module (hosts
  // do not look); our own gauges' tests ask for none, as a property of ours.
  bool flags_are_faults = false;

  // A fault in the module's records or calls, reported once per text.
  void fault(const std::string& line);
  std::string where(const void* address) const;  // "vaneo2.gau+0x1234" or an address

  // Memory of the module the bench may follow (load.cpp).
  bool in_module(const void* p, size_t size) const;
  // Inside one section of the module's image that may be read (written):
  // from the section table, so cheap enough for every service call.
  bool module_record(const void* p, size_t size) const { return module_section(p, size, false); }
  bool module_writable(const void* p, size_t size) const { return module_section(p, size, true); }
  bool module_section(const void* p, size_t size, bool write) const;

  // The records, walked with every pointer checked (tree.cpp); what is
  // broken is reported with fault() and the walk stops there.
  std::vector<ElementHeader*> elements();  // tree order from the root
  std::vector<MouseArea*> mouse_areas();   // the registered list, up to its ListEnd
  std::vector<FailureBinding*> failures(ElementHeader* e);  // up to the end row
  bool check_records();                    // header, routines, tree, bitmaps; after load
  static size_t element_size(uint32_t type);
  static const char* element_kind(uint32_t type);
  std::string element_label(const ElementHeader* e);  // "element 2 (String)"

  std::string path, file_name, error;
  PeFile pe;
  HMODULE module = nullptr;
  ModuleLinkage* linkage = nullptr;
  struct ImportTable* import_table = nullptr;
  GaugeHeader* header = nullptr;

  PanelServices* table;                 // what the bench writes into services
  std::vector<ServiceCall> calls;       // every service call, in order
  std::vector<std::string> problems;    // faults seen, one line each
  std::vector<std::string> notes;       // worth saying, not faults
  std::vector<Reading> readings;        // from the latest evaluation
  uint32_t results[64] = {};            // what each service returns, by offset / 4
  double variables[256] = {};           // the variable store, by token
  uint16_t control_word = 0;            // FPU control word for callbacks, 0: the bench's own
  MouseArea* mouse_list = nullptr;      // registered by register_mouse_areas
  bool evaluate_on_update = true;       // update_elements evaluates the tree

  // The host's text buffers, one per string element: kTextSize bytes with
  // a guard in front and kTextTail bytes of guard behind, then a page that
  // cannot be touched, so an overrun is measured or caught, never lost.
  static constexpr size_t kTextGuard = 16, kTextSize = 64, kTextTail = 5 * 4096 - 80;
  char* text_buffers[8] = {};
  uint32_t host_images[8][8] = {};      // the host's record per static image
  uint32_t click_point[2] = {};         // what a mouse handler gets as argument 1

 private:
  bool check_file();
  bool check_loaded();
  void check_service_table(const char* what, void* const* before);
  void trap_exits();
  std::set<std::string> reported_;
};

extern Bench* current_bench;
// A program that drives modules may run its work in a second, watched
// process (guard.cpp): main() returns bench_supervise() unless
// bench_is_worker() says this is that process.
int bench_supervise(bool again_after_hang = false);
bool bench_is_worker(int& argc, char** argv);
// The worker's report is complete: the supervisor takes an end without this
// as the module's doing.
void bench_work_done();
// The path of this process's n-th temporary copy of a module, for `kind`
// ("check", "view"), in the Temp folder: it names its owner by process id
// and start time, so a copy whose owner is gone is told apart from one of a
// later process that was given the same id (guard.cpp).
std::string module_copy_path(const char* kind, size_t n, const std::string& suffix = ".dll");
// The span of LoadLibrary, when the module's entry routine runs, is guarded
// too (guard.cpp); what faulted in it, or null.
void guard_loading(bool on, uint32_t timeout_ms);
const char* guard_load_fault();

// The host variables the bench knows by name, with their units and the
// range a flight gives them.
struct HostVariableInfo {
  const char* name;
  uint32_t token;
  const char* unit;
  double low, high;
};
const std::vector<HostVariableInfo>& host_variables();
const HostVariableInfo* variable_info(uint32_t token);  // null for others
// Host variables by name in any case ("Latitude", "latitude") or token
// number ("71").
bool parse_variable(const std::string& name, uint32_t& token);
const char* variable_name(uint32_t token);
std::string variable_label(uint32_t token);  // its name, or its number if it has none
// A whole string as a number (strtod syntax, "nan" and "inf" included, and
// "snan" for a signalling NaN).
bool parse_number(const std::string& text, double& value);
