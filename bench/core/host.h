// The bench host: the part every module of a panel shares. It holds the
// one service table (services.cpp), the host variables, the log of service
// calls, the faults seen, and the guarded call through which every call
// into a module goes (guard.cpp). It loads modules (module.cpp), each with
// its gauges (gauge.cpp). A service finds the gauge it serves from the
// records it is handed. One Host at a time per process: the services are
// plain routines, and the table holds no context of its own.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/core/command_line.h"
#include "bench/core/protocol.h"

class Module;
class Gauge;

// What one call into a module did; filled by bench_call (call.S).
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
extern "C" int bench_call_depth;            // calls into a module under way (call.S)
constexpr int kMaxCallDepth = 16;           // nesting call.S keeps frames for

// What a call into a module gives back, and how: a leaf (callback or
// mouse handler) runs under the bench's chosen control word.
enum class Returns { Nothing, Word, Double };

// How a module is loaded.
struct LoadOptions {
  // Take the module's preferred address range first, so Windows must move
  // it, as in a panel of many gauges built for the same base.
  bool reserve_preferred_base = false;
  std::string name;  // the file as named in reports; empty: the file's own name
};

// What loading gave: the module, or one line saying why not.
struct LoadResult {
  enum Status {
    Loaded,
    Unusable,  // not a gauge module of this format
    Refused,   // Windows refused to load it
    Faulted,   // its entry routine faulted or refused the load
    NotMoved,  // it cannot be loaded away from its preferred base
  } status = Unusable;
  std::string error;
  Module* module = nullptr;  // when Loaded; the host owns it
  // Refused: why, in words a gauge maker can act on ("it imports
  // absent.dll, which this Windows does not have"), and what in the file
  // it is about.
  std::string reason;
  enum Cause { TheImage, AnImport, ItsBase } cause = TheImage;
  explicit operator bool() const { return status == Loaded; }
};

class Host {
 public:
  Host();
  ~Host();  // unloads every module
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Loads and checks a module (module.cpp). Nothing of it runs before the
  // file itself has been checked; its service table is the host's.
  LoadResult load(const std::string& path, const LoadOptions& options = {});
  void unload(Module& module);  // FreeLibrary, unless it faulted
  const std::vector<std::unique_ptr<Module>>& modules() const { return modules_; }

  // The gauge whose root list's element, or whose header, this is, among
  // those of every loaded module; null for none.
  Gauge* gauge_with_root(const ElementHeader* first) const;
  Gauge* gauge_with_header(const GaugeHeader* header) const;
  // The module whose call is under way, innermost first; null outside one.
  Module* calling_module() const { return calling_.empty() ? nullptr : calling_.back(); }

  // Every call into a module goes through here (guard.cpp): an exception
  // in it, a call that does not return within timeout_ms, or calls nested
  // deeper than call.S keeps are reported as faults, and after a fault the
  // module is not called again. Also checked: arguments removed, EBX, ESI,
  // EDI and EBP kept, the control word given back, the direction flag
  // clear, exactly what the call returns on the x87 stack, and the service
  // table left as it was.
  BenchCall call(Module& module, const char* what, const void* routine, const uint32_t* args,
                 uint32_t arg_bytes, int expect_popped, Returns returns = Returns::Double,
                 bool leaf = true);
  uint32_t timeout_ms = kDefaultTimeoutSeconds * 1000;  // timed in a worker (supervisor.h)
  // Exception flags a callback leaves raised are no fault of a module (hosts
  // do not look); our own gauges' tests ask for none, as a property of ours.
  bool flags_are_faults = false;

  // A fault in a module's records or calls, reported once per text.
  void fault(const std::string& line);

  // By reference and as bytes: a double passed through the x87 would lose a
  // signalling NaN's signal.
  void set_variable(uint32_t token, const double& value) {
    std::memcpy(&variables[token & 255], &value, sizeof value);
  }

  PanelServices* const table;            // the service table every module is given
  std::vector<ServiceCall> calls;        // the service calls since cleared, in order (bounded)
  std::vector<std::string> problems;     // faults seen, one line each
  std::vector<std::string> notes;        // worth saying, not faults
  uint32_t results[kServiceTableEntries] = {};  // what each service returns, by offset / 4
  double variables[256] = {};            // the variable store, by token
  uint16_t control_word = 0;             // FPU control word for callbacks, 0: the bench's own
  bool evaluate_on_update = true;        // update_elements evaluates the gauge's tree

 private:
  void check_service_table(Module& module, const char* what, void* const* before);
  std::vector<std::unique_ptr<Module>> modules_;
  std::vector<Module*> calling_;
  std::set<std::string> reported_;
};

// The span of LoadLibrary, when a module's entry routine runs, is guarded
// too (guard.cpp); what faulted in it, or null.
void guard_loading(bool on, uint32_t timeout_ms, const Module* module);
const char* guard_load_fault();

// The x87 control word, read; and put back after a module's code ran
// outside bench_call (its entry routine, inside LoadLibrary and
// FreeLibrary), with any exception it left pending cleared: a control word
// left unmasked would make the bench's own sums trap.
uint16_t fpu_control_word();
constexpr uint16_t kFpuControlBits = 0x1F3F;  // precision, rounding, exception masks
void fpu_take_back(uint16_t control);
