// The compares a module's code makes as it runs: while a trace is on, each
// call into the module runs one instruction at a time (the trap flag), and
// at each x87 compare (fcom, fucom, fcomi, ficom, ftst and their popping
// forms) and each 32-bit integer cmp, sub or test of a register with
// itself, the two operands are noted with the instruction's place. What
// the code computes from its inputs shows there, ready to be solved for.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

class Module;

struct TracedCompare {
  uint32_t site = 0;     // the instruction, as an offset into the module
  uint32_t visit = 0;    // how many times the site ran before in the trace
  bool integer = false;  // an integer compare (else one of the x87)
  long double a = 0, b = 0;  // the operands, as the instruction orders them
};

// Starts a trace of the calls into `module`, for at most `steps`
// instructions in all; instructions outside the module and the bench (the
// system's own code) end the stepping of that call.
void start_compare_trace(const Module& module, long steps);
// Ends it: the compares seen, in order (up to a few hundred).
std::vector<TracedCompare> end_compare_trace();
// Whether a call into `module` is to be stepped (Host::call asks).
bool compare_trace_wanted(const Module& module);
// The guard's exception handler hands over each single step.
LONG compare_trace_step(EXCEPTION_POINTERS* info);
