#include "bench/battery/own_values.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <set>

#include "bench/core/core.h"
#include "bench/core/variables.h"

namespace {

// A number a gauge's constant could be: zero, or finite and neither tiny
// nor huge. Pointers, small integers, colours and most text read as a
// double or a float fall outside.
bool plausible(double v) {
  const double size = std::fabs(v);
  return v == 0 || (std::isfinite(v) && size >= 1e-6 && size <= 1e15);
}

// What the records say are values: a needle table's rows and a slider's
// scales, each only where the record lies whole in the module. The
// infinities and NaNs are among the random draws already.
void record_values(Gauge& g, std::vector<double>& out) {
  auto add = [&](const double& v) {
    if (std::isfinite(v)) out.push_back(v);
  };
  for (ElementHeader* e : g.elements()) {
    if (e->element_type == Needle) {
      const auto* needle = reinterpret_cast<const NeedleElement*>(e);
      const int32_t rows = needle->point_count;
      if (rows > 0 && rows < 4096 && g.module.module_record(needle->point_table, size_t(rows) * sizeof(NeedleMapPoint)))
        for (int32_t i = 0; i < rows; ++i) add(needle->point_table[i].value);
    } else if (e->element_type == Slider) {
      const auto* slider = reinterpret_cast<const SliderElement*>(e);
      add(slider->axis_x.scale);
      add(slider->axis_y.scale);
    }
  }
}

// The number at an address of the file, as a double and as a float.
void numbers_at(const PeFile& pe, uint32_t rva, std::vector<double>& out) {
  double d;
  float f;
  if (pe.read(rva, d) && plausible(d)) out.push_back(d);
  if (pe.read(rva, f) && plausible(f)) out.push_back(f);
}

// The addresses the code holds, as its relocations list them: every
// section of data it points into is read whole (a table is reached from
// its start), a constant among the code itself only where it points.
// Without relocations, every section of data but the resources.
void data_values(const PeFile& pe, std::vector<double>& out) {
  std::set<const PeSection*> read;
  std::vector<uint32_t> in_code;
  for (uint32_t block = pe.reloc_rva; pe.reloc_size && block + 8 <= pe.reloc_rva + pe.reloc_size;) {
    IMAGE_BASE_RELOCATION head;
    if (!pe.read(block, head) || head.SizeOfBlock < 8) break;
    for (uint32_t at = block + 8; at + 2 <= block + head.SizeOfBlock; at += 2) {
      uint16_t entry;
      uint32_t address;
      if (!pe.read(at, entry) || entry >> 12 != IMAGE_REL_BASED_HIGHLOW) continue;
      const uint32_t where = head.VirtualAddress + (entry & 0xFFF);
      const PeSection* from = pe.section_of(where);
      if (!from || !from->executable() || !pe.read(where, address)) continue;
      const uint32_t target = address - pe.image_base;
      const PeSection* to = pe.section_of(target);
      if (!to) continue;
      if (to->executable())
        in_code.push_back(target);
      else
        read.insert(to);
    }
    block += head.SizeOfBlock;
  }
  if (!pe.reloc_size) {
    const PeSection* resources = pe.resources.empty() ? nullptr : pe.section_of(pe.resources[0].rva);
    for (const PeSection& s : pe.sections)
      if (s.readable() && !s.executable() && &s != resources) read.insert(&s);
  }
  for (const PeSection* s : read)
    for (uint32_t at = s->rva; at + 4 <= s->rva + std::min(s->virtual_size, s->raw_size); at += 4)
      numbers_at(pe, at, out);
  for (uint32_t target : in_code) numbers_at(pe, target, out);
}

// The integers the code compares with: cmp r/m32 with an immediate of 32
// bits (81 /7) or 8 (83 /7), and cmp eax (3D). Read at every byte of the
// code, so a few are bytes of other instructions: a value tried in vain.
void comparison_values(const PeFile& pe, std::vector<double>& out) {
  for (const PeSection& s : pe.sections) {
    if (!s.executable()) continue;
    const uint32_t size = std::min(s.virtual_size, s.raw_size);
    const uint8_t* code = pe.at(s.rva, size);
    if (!code) continue;
    auto int32_at = [&](uint32_t i) {
      int32_t v;
      std::memcpy(&v, code + i, 4);
      return v;
    };
    for (uint32_t i = 0; i + 2 <= size; ++i) {
      if (code[i] == 0x3D && i + 5 <= size) out.push_back(int32_at(i + 1));
      if (code[i] != 0x81 && code[i] != 0x83) continue;
      const uint8_t modrm = code[i + 1];
      if ((modrm >> 3 & 7) != 7) continue;  // not cmp
      // The r/m operand's length after the ModRM byte: a SIB byte, a
      // displacement.
      const int mod = modrm >> 6, rm = modrm & 7;
      uint32_t operand = 0;
      if (mod != 3) {
        const bool sib = rm == 4;
        const bool base_none = sib && i + 2 < size && (code[i + 2] & 7) == 5;
        operand = sib + (mod == 1 ? 1 : mod == 2 ? 4 : (rm == 5 || base_none) ? 4 : 0);
      }
      const uint32_t immediate = i + 2 + operand;
      if (code[i] == 0x83 && immediate + 1 <= size) out.push_back(int8_t(code[immediate]));
      if (code[i] == 0x81 && immediate + 4 <= size) out.push_back(int32_at(immediate));
    }
  }
}

bool close_to(double a, double b) { return std::fabs(a - b) <= 1e-6 * std::fabs(b); }

}  // namespace

std::vector<double> with_neighbours(double v) {
  const double step = 1e-6 * std::max(std::fabs(v), 1.0);
  return {v, std::nextafter(v, -INFINITY), std::nextafter(v, INFINITY), v - step, v + step, double(float(v))};
}

OwnValues own_values(Gauge& g, const std::vector<uint32_t>& tokens) {
  std::vector<double> all;
  record_values(g, all);
  data_values(g.module.pe, all);
  comparison_values(g.module.pe, all);
  // Distinct, by their bits: 0 and -0 are two.
  std::set<uint64_t> seen;
  std::vector<double> values;
  for (double v : all)
    if (seen.insert(std::bit_cast<uint64_t>(v)).second) values.push_back(v);
  OwnValues out;
  out.found = values.size();
  for (uint32_t t : tokens) {
    // A unit the gauge reads the variable in shows as its factor, or the
    // factor's inverse, among its own values.
    std::vector<double> factors;
    if (const HostVariableInfo* info = variable_info(t))
      for (double f : info->per_unit)
        if (f && std::any_of(values.begin(), values.end(),
                             [&](double v) { return close_to(v, f) || close_to(v, 1 / f); }))
          factors.push_back(f);
    // Each value itself first, then the neighbours: the first tries are
    // those that matter most when time runs short.
    std::vector<double> exact;
    for (double v : values) {
      exact.push_back(v);
      for (double f : factors) exact.push_back(v * f), exact.push_back(v / f);
    }
    std::set<uint64_t> tried;
    std::vector<double>& tries = out.tries[t];
    auto add = [&](double v) {
      if (tried.insert(std::bit_cast<uint64_t>(v)).second) tries.push_back(v);
    };
    for (double v : exact) add(v);
    for (double v : exact)
      for (double n : with_neighbours(v)) add(n);
  }
  return out;
}
