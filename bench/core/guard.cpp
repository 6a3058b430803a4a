// The guarded call: every call into a module goes through Host::call.
//
// A module is someone else's code running on the bench's thread. An
// exception inside it (access violation, illegal instruction, divide error,
// stack overflow, a call to ExitProcess) is caught by a vectored handler,
// named with the call and the place in the module, and the call is resumed
// as if it had returned, at the bench_call_return label in call.S with the
// stack as it was before the call. A call that does not return is ended by
// the supervisor (supervisor.h), which reads the call under way from the
// state it shares with this process. After any of these the module is not
// called again.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/core/compare_trace.h"
#include "bench/core/module.h"
#include "bench/core/supervisor.h"

extern "C" void bench_call_return();
extern "C" uint8_t bench_call_trace;
extern "C" uint32_t bench_call_saved_esp[kMaxCallDepth];

namespace {

const char* volatile call_names[kMaxCallDepth + 1];  // by depth; [0] is the load
const Module* volatile call_modules[kMaxCallDepth + 1];  // whose call, by depth
char fault_line[256];                                // set by the handler
volatile LONG fault_pending = 0;
bool loading = false;

// Depth 0 is the load (the entry routine), timed like an outermost call.
void watch_enter(int depth, const char* name, uint32_t timeout_ms) {
  WatchState* watch = worker_watch();
  if (!watch) return;
  const int at = depth > 0 ? depth : 1;
  std::snprintf(watch->names[at], sizeof watch->names[at], "%s", name);
  if (at == 1) {
    watch->timeout = timeout_ms;
    watch->sequence = watch->sequence + 1;
  }
  watch->depth = at;
}
void watch_leave(int depth) {
  if (WatchState* watch = worker_watch()) watch->depth = depth > 1 ? depth - 1 : 0;
}

const char* exception_name(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: return "access violation";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "illegal instruction";
    case EXCEPTION_PRIV_INSTRUCTION: return "privileged instruction";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "integer divide by zero";
    case EXCEPTION_INT_OVERFLOW: return "integer overflow";
    case EXCEPTION_STACK_OVERFLOW: return "stack overflow";
    case EXCEPTION_FLT_DIVIDE_BY_ZERO: return "floating-point divide by zero (unmasked)";
    case EXCEPTION_FLT_INVALID_OPERATION: return "floating-point invalid operation (unmasked)";
    case EXCEPTION_FLT_OVERFLOW: return "floating-point overflow (unmasked)";
    case EXCEPTION_FLT_UNDERFLOW: return "floating-point underflow (unmasked)";
    case EXCEPTION_FLT_DENORMAL_OPERAND: return "floating-point denormal operand (unmasked)";
    case EXCEPTION_FLT_INEXACT_RESULT: return "floating-point inexact result (unmasked)";
    case EXCEPTION_FLT_STACK_CHECK: return "x87 stack overflow or underflow";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: return "array bounds exceeded";
    case EXCEPTION_DATATYPE_MISALIGNMENT: return "misaligned data";
    case EXCEPTION_IN_PAGE_ERROR: return "page error";
    case EXCEPTION_GUARD_PAGE: return "guard page touched";
    case EXCEPTION_BREAKPOINT: return "breakpoint";
  }
  return nullptr;
}

// Writes the fault line; only plain formatting, no allocation: this runs on
// whatever stack the fault left.
void describe(EXCEPTION_RECORD* r, const char* call, const Module* module) {
  if (r->ExceptionCode == kExitTrapCode && r->NumberParameters >= 1) {
    std::snprintf(fault_line, sizeof fault_line, "%s: %s", call,
                  reinterpret_cast<const char*>(r->ExceptionInformation[0]));
    return;
  }
  const char* name = exception_name(r->ExceptionCode);
  char code[32];
  if (!name) std::snprintf(code, sizeof code, "exception 0x%08lX", r->ExceptionCode), name = code;
  char access[64] = "";
  if (r->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && r->NumberParameters >= 2)
    std::snprintf(access, sizeof access, " %s 0x%08lX",
                  r->ExceptionInformation[0] == 1   ? "writing"
                  : r->ExceptionInformation[0] == 8 ? "executing"
                                                    : "reading",
                  static_cast<unsigned long>(r->ExceptionInformation[1]));
  const std::string at = module ? module->where(r->ExceptionAddress) : "?";
  std::snprintf(fault_line, sizeof fault_line, "%s: %s%s at %s", call, name, access, at.c_str());
}

LONG CALLBACK on_exception(EXCEPTION_POINTERS* info) {
  if (compare_trace_step(info) == EXCEPTION_CONTINUE_EXECUTION) return EXCEPTION_CONTINUE_EXECUTION;
  EXCEPTION_RECORD* r = info->ExceptionRecord;
  const bool error = (r->ExceptionCode & 0xC0000000u) == 0xC0000000u ||
                     r->ExceptionCode == kExitTrapCode || r->ExceptionCode == EXCEPTION_BREAKPOINT;
  const int depth = bench_call_depth;
  if (!error || (depth == 0 && !loading) || fault_pending) return EXCEPTION_CONTINUE_SEARCH;
  describe(r, call_names[depth] ? call_names[depth] : "the module", call_modules[depth]);
  fault_pending = 1;
  if (depth == 0) return EXCEPTION_CONTINUE_SEARCH;  // the loader's own; see Module::load
  // Resume the innermost call as if it had returned, stack as before it.
  CONTEXT* c = info->ContextRecord;
  c->Esp = bench_call_saved_esp[depth - 1];
  c->Eip = reinterpret_cast<DWORD>(&bench_call_return);
  c->Eax = c->Edx = 0;
  c->EFlags &= ~0x500u;  // direction and trap flags
  return EXCEPTION_CONTINUE_EXECUTION;
}

// A fault nothing else caught (the entry routine at load, on a loader that
// does not catch): say it, and end.
LONG CALLBACK last_chance(EXCEPTION_POINTERS* info) {
  if (!fault_pending)
    describe(info->ExceptionRecord, loading ? call_names[0] : "the bench", loading ? call_modules[0] : nullptr);
  std::printf("fault: %s\nFAULTS FOUND\n", fault_line);
  std::fflush(stdout);
  bench_work_done();
  TerminateProcess(GetCurrentProcess(), 1);
  return EXCEPTION_EXECUTE_HANDLER;
}

void start_guard() {
  static bool started = false;
  if (started) return;
  started = true;
  AddVectoredExceptionHandler(1, on_exception);
  SetUnhandledExceptionFilter(last_chance);
}

}  // namespace

// Marks the span of LoadLibrary, when the module's entry routine runs.
void guard_loading(bool on, uint32_t timeout_ms, const Module* module) {
  start_guard();
  loading = on;
  call_modules[0] = module;
  call_names[0] = "the entry routine (DllMain) at load";
  if (on)
    watch_enter(0, call_names[0], timeout_ms);
  else
    watch_leave(0);
}

// The fault the handler saw during the load, if any.
const char* guard_load_fault() { return fault_pending ? fault_line : nullptr; }

uint16_t fpu_control_word() {
  uint16_t control;
  asm volatile("fnstcw %0" : "=m"(control));
  return control;
}

void fpu_take_back(uint16_t control) { asm volatile("fnclex\n\tfldcw %0" : : "m"(control) : "memory"); }

void Host::check_service_table(Module& module, const char* what, void* const* before) {
  void** now = reinterpret_cast<void**>(table);
  for (int i = 0; i < kServiceTableEntries; ++i)
    if (now[i] != before[i]) {
      char line[240];
      std::snprintf(line, sizeof line, "%s wrote into the host's service table: the entry at 0x%02X "
                    "(%s) now holds %s, not %p", what, i * 4, service_name(i * 4),
                    module.where(now[i]).c_str(), before[i]);
      fault(line);
      now[i] = before[i];  // the host's own again, for what follows
    }
}

BenchCall Host::call(Module& module, const char* what, const void* routine, const uint32_t* args,
                     uint32_t arg_bytes, int expect_popped, Returns returns, bool leaf) {
  BenchCall c;
  c.faulted = true;
  if (module.faulted) return c;  // a module that faulted is not called again
  start_guard();
  const int depth = bench_call_depth;
  if (depth >= kMaxCallDepth) {
    fault(std::string(what) + ": calls into the module nest " + std::to_string(depth + 1) +
          " deep (the module re-enters the host from inside a call); refused");
    module.faulted = true;
    return c;
  }
  if (!routine || !module.in_module(routine, 1)) {
    char line[160];
    std::snprintf(line, sizeof line, "%s: the routine's address %p is %s", what, routine,
                  routine ? "outside the module" : "null");
    fault(line);
    return c;
  }
  c.faulted = false;
  c.control_in = leaf ? control_word : 0;
  call_names[depth + 1] = what;
  call_modules[depth + 1] = &module;
  // The service table is the host's, shared by every gauge of a panel: a
  // module must not write into it.
  void* table_before[kServiceTableEntries];
  std::memcpy(table_before, table, sizeof table_before);
  watch_enter(depth + 1, what, timeout_ms);
  uint16_t before = 0;
  asm volatile("fnstcw %0" : "=m"(before));
  calling_.push_back(&module);
  bench_call_trace = compare_trace_wanted(module);
  bench_call(routine, args, arg_bytes, &c);
  calling_.pop_back();
  watch_leave(depth + 1);
  check_service_table(module, what, table_before);
  if (fault_pending) {
    fault_pending = 0;
    c.faulted = module.faulted = true;
    problems.push_back(fault_line);
    return c;
  }
  char line[200];
  const uint16_t expected_control = c.control_in ? c.control_in : before;
  if ((c.control_out & kFpuControlBits) != (expected_control & kFpuControlBits)) {
    std::snprintf(line, sizeof line, "%s changed the FPU control word from 0x%04X to 0x%04X", what,
                  expected_control, c.control_out);
    problems.push_back(line);
  }
  // An exception the host has unmasked, raised in the call and left
  // pending: the host's next waiting x87 instruction traps on it.
  if (leaf && (c.fpu_status & 0x80)) {
    std::snprintf(line, sizeof line, "%s left an unmasked floating-point exception pending (status "
                  "0x%04X): the host's next x87 instruction would trap on it", what, c.fpu_status & 0xFFFF);
    problems.push_back(line);
  }
  // The bench cleared the flags before the call. Raised flags are no fault
  // of a module unless asked (they are of ours).
  if (leaf && (c.fpu_status & 0x3F)) {
    std::snprintf(line, sizeof line, "%s left FP exception flags 0x%02X raised", what,
                  c.fpu_status & 0x3F);
    if (flags_are_faults)
      problems.push_back(line);
    else if (notes.size() < 16 && (notes.empty() || notes.back() != line))
      notes.push_back(line);
  }
  if (c.popped != expect_popped) {
    std::snprintf(line, sizeof line, "%s removed %d bytes of arguments, not %d", what,
                  static_cast<int>(c.popped), expect_popped);
    problems.push_back(line);
  }
  if (!c.registers_kept) {
    std::snprintf(line, sizeof line, "%s did not preserve EBX, ESI, EDI and EBP", what);
    problems.push_back(line);
  }
  if (c.direction_flag) {
    std::snprintf(line, sizeof line, "%s left the direction flag set", what);
    problems.push_back(line);
  }
  const int want = returns == Returns::Double ? 1 : 0;
  if (c.fpu_depth() != want) {
    if (want && c.fpu_depth() == 0)
      std::snprintf(line, sizeof line, "%s returned no value in ST(0) (the x87 stack is empty)", what);
    else
      std::snprintf(line, sizeof line, "%s left %d values on the x87 stack, not %d", what,
                    c.fpu_depth(), want);
    problems.push_back(line);
  }
  return c;
}
