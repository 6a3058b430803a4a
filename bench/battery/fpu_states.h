// The x87 states a host may leave when it calls a gauge (Direct3D and the
// host's own code change them): precision, rounding, unmasked exceptions.
// A callback must give the same results under each and give the control
// word back. One table for the check and the tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bench/core/gauge.h"

struct HostFpuState {
  uint16_t control;  // x87 control word the callback is called with
  const char* name;
};

inline constexpr HostFpuState kHostFpuStates[] = {
    {0x007F, "24-bit precision"},
    {0x027F, "53-bit precision"},
    {0x037F, "64-bit precision"},
    {0x0F7F, "rounding toward zero"},
    {0x0C7F, "24-bit, toward zero"},
    {0x0372, "invalid, zero-divide and overflow unmasked"},
    {0x0C72, "24-bit, toward zero, invalid, zero-divide and overflow unmasked"},
};

// A host whose control word unmasks "invalid" holds no signalling NaN: its
// own x87 would trap on the value before a gauge saw it. So no host hands a
// gauge that pair, and neither check nor dump does (0: the bench's own
// state, which masks every exception).
inline bool holds_signalling_nans(uint16_t control) { return !control || (control & 1); }

// The same frames of evaluations under the bench's own state and under
// each host state, each run on a fresh load of the gauge (`fresh` gives
// one), so that a gauge whose results depend on its history compares like
// with like: what differs, one line each ("under 24-bit precision
// (0x007F): the callback of element 2 (Needle) gave 60.0000015, not 60 ..."),
// at most `most` of them. Faults and control words not given back are the
// bench's problems as for any call.
struct FpuComparison {
  std::vector<std::string> differences;
  int frames = 0;
  // An x87 loads a double exactly whatever its precision control; an
  // emulator may round the load too (QEMU does). Then a callback that
  // only hands its value on differs under reduced precision through no
  // fault of its own, and those states' results are not compared.
  bool loads_round = false;
};
// `trying`, if given, is told before each evaluation the bench dump
// arguments of its values and state, for a call that does not return.
FpuComparison compare_fpu_states(const std::function<Gauge&()>& fresh, const std::vector<uint32_t>& tokens, size_t most,
                                 const std::function<void(const std::string&)>& trying = {});
