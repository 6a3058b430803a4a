// Handing a double back to the host in ST(0) exactly as it is.
//
// A 64-bit load (fld qword) quiets a signalling NaN and raises the invalid
// and denormal exceptions, which trap in a host that has unmasked them. The
// widening below is done with integer operations and loaded with fld tbyte,
// which raises nothing, so any bit pattern comes back unchanged and exact.
#pragma once

#include <cstdint>
#include <cstring>

#include "frame/records.h"

struct X87Extended {
  uint64_t significand;  // explicit integer bit at 63
  uint16_t sign_exponent;
};

constexpr X87Extended widen_bits(uint64_t bits) {
  const uint16_t sign = static_cast<uint16_t>((bits >> 48) & 0x8000);
  const uint32_t exponent = static_cast<uint32_t>(bits >> 52) & 0x7FF;
  uint64_t mantissa = bits & 0xFFFFFFFFFFFFFull;
  if (exponent == 0x7FF)  // infinities and NaNs, payload and quiet bit kept
    return {0x8000000000000000ull | (mantissa << 11), static_cast<uint16_t>(sign | 0x7FFF)};
  if (exponent != 0)
    return {0x8000000000000000ull | (mantissa << 11),
            static_cast<uint16_t>(sign | (exponent - 1023 + 16383))};
  if (mantissa == 0) return {0, sign};
  int top = 51;  // subnormal: normalise, the wider exponent holds it
  while (!(mantissa >> top)) --top;
  return {mantissa << (63 - top), static_cast<uint16_t>(sign | (top - 1074 + 16383))};
}

inline uint64_t bits_of(F64Arg value) { return (uint64_t{value.hi} << 32) | value.lo; }

inline long double st0_from_bits(uint64_t bits) {
  static_assert(sizeof(long double) >= 10);
  const X87Extended wide = widen_bits(bits);
  long double result = 0;
  std::memcpy(&result, &wide.significand, 8);
  std::memcpy(reinterpret_cast<char*>(&result) + 8, &wide.sign_exponent, 2);
  return result;
}

// Reads the double's bytes in memory as integers; never loads it on the FPU.
inline long double as_st0(const volatile double& value) {
  uint32_t words[2];
  const volatile uint32_t* source = reinterpret_cast<const volatile uint32_t*>(&value);
  words[0] = source[0];
  words[1] = source[1];
  return st0_from_bits((uint64_t{words[1]} << 32) | words[0]);
}
inline long double as_st0(F64Arg value) { return st0_from_bits(bits_of(value)); }
