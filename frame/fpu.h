// The host (and Direct3D inside it) may leave the x87 in any state: 24-bit
// precision, rounding toward zero, exceptions unmasked. A callback that
// computes takes the FPU over for its own span: the host's environment is
// saved, ours is set (53-bit precision, so every operation rounds like a
// double; round to nearest; every exception masked), and the host's is put
// back, flags and all, before the result is loaded for return.
#pragma once

#include <cstdint>

class FpuScope {
 public:
  FpuScope() { asm volatile("fnstenv %0\n\tfldcw %1" : "=m"(host_env_) : "m"(kControl) : "memory"); }
  // Call with no value live on the FPU stack: the host's tag word returns.
  void restore() { asm volatile("fldenv %0" : : "m"(host_env_) : "memory"); }

 private:
  static constexpr uint16_t kControl = 0x027F;  // 53-bit, to nearest, all masked
  uint8_t host_env_[28];
};

// Rounds to the nearest 32-bit float, for real: a store to memory, so no
// wider register copy survives.
inline double single(double value) {
  volatile float rounded = static_cast<float>(value);
  return rounded;
}
