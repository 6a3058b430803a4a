// The host every module shares: its service table, its variables and log,
// and which gauge a record handed to a service belongs to.
#include "bench/core/host.h"

#include <cstring>

#include "bench/core/gauge.h"
#include "bench/core/module.h"

long double BenchCall::st0_value() const {
  long double v = 0;
  std::memcpy(&v, st0, 10);
  return v;
}

// Narrows the 80-bit ST(0) to a double by its fields, and only where no bit
// is lost: the other way round from the module's widening, so a fault in
// either shows.
bool BenchCall::st0_is(uint64_t double_bits) const {
  uint64_t significand;
  uint16_t sign_exponent;
  std::memcpy(&significand, st0, 8);
  std::memcpy(&sign_exponent, st0 + 8, 2);
  const uint64_t sign = uint64_t(sign_exponent >> 15) << 63;
  const int exponent = sign_exponent & 0x7FFF;
  const bool integer_bit = significand >> 63;
  uint64_t narrow;
  if (exponent == 0 && significand == 0) {
    narrow = sign;
  } else if (exponent == 0x7FFF) {  // infinity or NaN, payload kept
    if (!integer_bit || (significand & 0x7FF)) return false;
    narrow = sign | 0x7FF0000000000000ull | ((significand << 1) >> 12);
  } else {
    const int unbiased = exponent - 16383;
    if (!integer_bit || unbiased > 1023 || unbiased < -1074) return false;
    if (unbiased >= -1022) {
      if (significand & 0x7FF) return false;
      narrow = sign | (uint64_t(unbiased + 1023) << 52) | ((significand << 1) >> 12);
    } else {  // a subnormal double
      const int shift = 11 + (-1022 - unbiased);
      if (shift < 64 && (significand & ((uint64_t{1} << shift) - 1))) return false;
      narrow = sign | (shift < 64 ? significand >> shift : 0);
    }
  }
  return narrow == double_bits;
}

int BenchCall::fpu_depth() const {
  int n = 0;
  for (int i = 0; i < 8; ++i) n += ((fpu_tags >> (2 * i)) & 3) != 3;
  return n;
}

PanelServices* host_service_table(Host* host);  // services.cpp
void host_service_results(uint32_t* results);

Host::Host() : table(host_service_table(this)) { host_service_results(results); }

Host::~Host() {
  while (!modules_.empty()) unload(*modules_.back());
  host_service_table(nullptr);
}

void Host::unload(Module& module) {
  for (size_t i = 0; i < modules_.size(); ++i)
    if (modules_[i].get() == &module) {
      if (module.module_inits) module.module_routine(false);  // only what was begun
      return (void)modules_.erase(modules_.begin() + long(i));
    }
}

void Host::fault(const std::string& line) {
  if (reported_.insert(line).second) problems.push_back(line);
}

Gauge* Host::gauge_with_root(const ElementHeader* first) const {
  for (const auto& m : modules_)
    for (const auto& g : m->gauges)
      if (first && g->first_element() == first) return g.get();
  return nullptr;
}

Gauge* Host::gauge_with_header(const GaugeHeader* header) const {
  for (const auto& m : modules_)
    for (const auto& g : m->gauges)
      if (header && g->header == header) return g.get();
  return nullptr;
}
