// The bench host: loads a gauge module the way the host's panel system does,
// gives it a service table that records every call, drives its routines and
// callbacks, and checks every call into the module for the calling
// convention. One Bench at a time per process (the services are plain
// routines with no context of their own).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/pe.h"
#include "frame/records.h"

// What one call into the module did; filled by bench_call (call.S).
struct BenchCall {
  uint32_t eax = 0, edx = 0;
  uint8_t st0[12] = {};          // ST(0) on return, 80 bits, if any was left
  int32_t popped = 0;            // bytes of arguments the callee removed
  uint32_t fpu_status = 0;       // FPU status word on return
  uint32_t registers_kept = 0;   // EBX, ESI, EDI, EBP preserved
  uint16_t control_in = 0;       // FPU control word to call with, 0: unchanged
  uint16_t control_out = 0;      // FPU control word on return
  bool st0_loaded() const { return (fpu_status >> 11) & 7; }
  long double st0_value() const;
  double st0_double() const { return static_cast<double>(st0_value()); }
  bool st0_is(uint64_t double_bits) const;  // ST(0) is exactly that double, widened
};
static_assert(sizeof(BenchCall) == 36);

extern "C" void bench_call(const void* routine, const uint32_t* args, uint32_t arg_bytes,
                           BenchCall* out);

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

class Bench {
 public:
  Bench();
  ~Bench();

  // Loads and checks a module; false with `error` set (one line) if it is not
  // a gauge module of this format. Nothing of the module runs before the
  // file itself has been checked.
  bool load(const std::string& path);

  // Gauge routines by header order: 0 query, 1 install, 2 initialize,
  // 3 update, 4 generate, 5 draw, 6 uninstall.
  uint32_t routine(int index, uint32_t arg = 0);
  static const char* routine_name(int index);

  // Host behaviour.
  void set_variable(uint32_t token, double value) { variables[token & 255] = value; }
  // What the host does while it works through the tree (the bench does it in
  // update_elements): for every element of the gauge in tree order, refresh
  // its embedded variables from the store and call its callbacks.
  void evaluate();
  bool click(int x, int y);            // dispatch through the registered mouse list
  // A leaf call (a callback or mouse handler) runs under control_word and
  // must leave no FP exception flag raised; every call must give the
  // control word back as it got it.
  BenchCall call_checked(const char* what, const void* routine, const uint32_t* args,
                         uint32_t arg_bytes, int expect_popped, bool leaf = true);

  // Reading the module's memory safely.
  bool in_module(const void* p, size_t size) const;
  std::vector<ElementHeader*> elements() const;  // tree order from the root
  static size_t element_size(uint32_t type);

  std::string path, error;
  PeFile pe;
  HMODULE module = nullptr;
  ModuleLinkage* linkage = nullptr;
  struct ImportTable* import_table = nullptr;
  GaugeHeader* header = nullptr;

  PanelServices* table;                 // what the bench writes into services
  std::vector<ServiceCall> calls;       // every service call, in order
  std::vector<std::string> problems;    // calling-convention faults seen
  std::vector<Reading> readings;        // from the latest evaluation
  uint32_t results[64] = {};            // what each service returns, by offset / 4
  double variables[256] = {};           // the variable store, by token
  uint16_t control_word = 0;            // FPU control word for callbacks, 0: the bench's own
  MouseArea* mouse_list = nullptr;      // registered by register_mouse_areas
  bool evaluate_on_update = true;       // update_elements evaluates the tree

  static constexpr size_t kTextGuard = 16, kTextSize = 64;
  struct TextBuffer {
    char bytes[kTextGuard + kTextSize + kTextGuard];
    char* text() { return bytes + kTextGuard; }
  };
  TextBuffer text_buffers[8];           // one per string element
  uint32_t host_images[8][8] = {};      // the host's record per static image
  uint32_t click_point[2] = {};         // what a mouse handler gets as argument 1

 private:
  bool check_file();
  bool check_loaded();
};

extern Bench* current_bench;

// Host variables by name ("Latitude") or token number ("71").
bool parse_variable(const std::string& name, uint32_t& token);
const char* variable_name(uint32_t token);
// A whole string as a number (strtod syntax, "nan" and "inf" included).
bool parse_number(const std::string& text, double& value);
