#include "bench/core/compare_trace.h"

#include <cstring>
#include <iterator>
#include <map>

#include "bench/core/module.h"

extern "C" void bench_call_return();
extern "C" void bench_call_end();
extern "C" [[noreturn]] void bench_resume();
extern "C" uint32_t bench_resume_esp;
extern "C" uint8_t bench_resume_fpu[108];

namespace {

// An operand as the instruction reads it, converted once the trace has
// ended: the handler runs inside the module's call and touches no x87
// register of its own.
enum class Form : uint8_t { Extended, Double, Float, Int32, Int16, Zero };
struct Operand {
  Form form = Form::Zero;
  uint8_t bytes[10] = {};
};
struct Raw {
  uint32_t site;
  bool integer;
  Operand a, b;
};

constexpr size_t kMaxCompares = 512;
struct Trace {
  bool on = false, ever = false;
  uintptr_t module_begin = 0, module_end = 0, bench_begin = 0, bench_end = 0;
  uintptr_t stack_begin = 0, stack_end = 0;
  long steps_left = 0;
  size_t count = 0;
  Raw compares[kMaxCompares];
} trace;

void image_span(HMODULE module, uintptr_t& begin, uintptr_t& end) {
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(reinterpret_cast<const char*>(module) + dos->e_lfanew);
  begin = reinterpret_cast<uintptr_t>(module);
  end = begin + nt->OptionalHeader.SizeOfImage;
}

// Memory an operand may be read from without a fault of the bench's own:
// the module's image and the thread's stack.
bool readable(uint32_t address, size_t size) {
  auto within = [&](uintptr_t begin, uintptr_t end) { return address >= begin && address + size <= end; };
  return within(trace.module_begin, trace.module_end) || within(trace.stack_begin, trace.stack_end);
}

uint32_t reg(const CONTEXT& c, int r) {
  const DWORD regs[8] = {c.Eax, c.Ecx, c.Edx, c.Ebx, c.Esp, c.Ebp, c.Esi, c.Edi};
  return regs[r & 7];
}

int32_t int32_at(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// What a ModRM byte (at p) names: a register, or an address in memory;
// `length` counts the ModRM byte, a SIB byte and the displacement.
struct RmOperand {
  bool memory;
  int reg;
  uint32_t address;
  int length;
};
RmOperand decode_rm(const uint8_t* p, const CONTEXT& c) {
  const int mod = p[0] >> 6, rm = p[0] & 7;
  if (mod == 3) return {false, rm, 0, 1};
  int length = 1, base = rm;
  uint32_t address = 0;
  if (rm == 4) {
    const uint8_t sib = p[1];
    ++length;
    const int index = sib >> 3 & 7;
    base = sib & 7;
    if (index != 4) address += reg(c, index) << (sib >> 6);
    if (base == 5 && mod == 0) address += int32_at(p + length), length += 4, base = -1;
  } else if (rm == 5 && mod == 0) {
    address = int32_at(p + 1), length += 4, base = -1;
  }
  if (base >= 0) address += reg(c, base);
  if (mod == 1) address += int8_t(p[length]), length += 1;
  if (mod == 2) address += int32_at(p + length), length += 4;
  return {true, 0, address, length};
}

bool from_memory(uint32_t address, Form form, Operand& out) {
  const size_t size = form == Form::Extended ? 10 : form == Form::Double ? 8 : form == Form::Int16 ? 2 : 4;
  if (!readable(address, size)) return false;
  out.form = form;
  std::memcpy(out.bytes, reinterpret_cast<const void*>(address), size);
  return true;
}
bool from_fpu(const CONTEXT& c, int i, Operand& out) {
  out.form = Form::Extended;
  std::memcpy(out.bytes, c.FloatSave.RegisterArea + 10 * i, 10);
  return true;
}
bool from_int(uint32_t v, Operand& out) {
  out.form = Form::Int32;
  std::memcpy(out.bytes, &v, 4);
  return true;
}
bool from_rm(const RmOperand& m, const CONTEXT& c, Operand& out) {
  return m.memory ? from_memory(m.address, Form::Int32, out) : from_int(reg(c, m.reg), out);
}

// The x87's compares: ST(0) against a register, a number in memory, or
// zero (ftst).
bool note_x87(const uint8_t* p, const CONTEXT& c, Raw& r) {
  if ((c.ContextFlags & CONTEXT_FLOATING_POINT) != CONTEXT_FLOATING_POINT) return false;
  const uint8_t op = p[0], modrm = p[1];
  const int mod = modrm >> 6, reg = modrm >> 3 & 7, i = modrm & 7;
  from_fpu(c, 0, r.a);
  if (mod == 3) {
    if ((op == 0xD8 && (reg == 2 || reg == 3)) ||                  // fcom, fcomp
        (op == 0xDD && (reg == 4 || reg == 5)) ||                  // fucom, fucomp
        ((op == 0xDB || op == 0xDF) && (reg == 5 || reg == 6)))    // fucomi, fcomi (and popping)
      return from_fpu(c, i, r.b);
    if ((op == 0xDE && modrm == 0xD9) || (op == 0xDA && modrm == 0xE9))  // fcompp, fucompp
      return from_fpu(c, 1, r.b);
    if (op == 0xD9 && modrm == 0xE4) return r.b.form = Form::Zero, true;  // ftst
    return false;
  }
  if (reg != 2 && reg != 3) return false;  // fcom, fcomp, ficom, ficomp with memory
  const Form form = op == 0xD8 ? Form::Float : op == 0xDC ? Form::Double : op == 0xDA ? Form::Int32
                  : op == 0xDE ? Form::Int16 : Form::Zero;
  return form != Form::Zero && from_memory(decode_rm(p + 1, c).address, form, r.b);
}

// 32-bit integer compares: cmp and sub of a register, memory or an
// immediate, and test of a register with itself (against zero).
bool note_integer(const uint8_t* p, const CONTEXT& c, Raw& r) {
  r.integer = true;
  const uint8_t op = p[0];
  switch (op) {
    case 0x39: case 0x29:  // cmp/sub r/m32, r32
    case 0x3B: case 0x2B: {  // cmp/sub r32, r/m32
      const RmOperand m = decode_rm(p + 1, c);
      const bool rm_first = op == 0x39 || op == 0x29;
      return from_rm(m, c, rm_first ? r.a : r.b) && from_int(reg(c, p[1] >> 3), rm_first ? r.b : r.a);
    }
    case 0x3D: case 0x2D:  // cmp/sub eax, imm32
      return from_int(c.Eax, r.a) && from_int(uint32_t(int32_at(p + 1)), r.b);
    case 0x81: case 0x83: {  // cmp (/7) or sub (/5) r/m32, imm
      const int which = p[1] >> 3 & 7;
      if (which != 7 && which != 5) return false;
      const RmOperand m = decode_rm(p + 1, c);
      const uint32_t imm = op == 0x81 ? uint32_t(int32_at(p + 1 + m.length)) : uint32_t(int8_t(p[1 + m.length]));
      return from_rm(m, c, r.a) && from_int(imm, r.b);
    }
    case 0x85:  // test r32, r32: against zero
      if (p[1] >> 6 != 3 || (p[1] & 7) != (p[1] >> 3 & 7)) return false;
      return from_int(reg(c, p[1] & 7), r.a) && from_int(0, r.b);
  }
  return false;
}

bool note(const uint8_t* p, const CONTEXT& c, Raw& r) {
  r.integer = false;
  return p[0] >= 0xD8 && p[0] <= 0xDF ? note_x87(p, c, r) : note_integer(p, c, r);
}

// An operand's bytes as the number they hold (an extended double, 10 bytes).
template <class T>
long double read_as(const uint8_t* bytes) {
  T v = 0;
  std::memcpy(&v, bytes, sizeof v < 10 ? sizeof v : 10);
  return v;
}

long double value(const Operand& o) {
  switch (o.form) {
    case Form::Extended: return read_as<long double>(o.bytes);
    case Form::Double: return read_as<double>(o.bytes);
    case Form::Float: return read_as<float>(o.bytes);
    case Form::Int32: return read_as<int32_t>(o.bytes);
    case Form::Int16: return read_as<int16_t>(o.bytes);
    case Form::Zero: break;
  }
  return 0;
}

}  // namespace

void start_compare_trace(const Module& module, long steps) {
  image_span(module.handle, trace.module_begin, trace.module_end);
  image_span(GetModuleHandleW(nullptr), trace.bench_begin, trace.bench_end);
  // The thread's stack, from its TIB: StackBase at fs:4, StackLimit at fs:8.
  uint32_t base, limit;
  asm("movl %%fs:4, %0\n\tmovl %%fs:8, %1" : "=r"(base), "=r"(limit));
  trace.stack_begin = limit;
  trace.stack_end = base;
  trace.steps_left = steps;
  trace.count = 0;
  trace.on = trace.ever = true;
}

std::vector<TracedCompare> end_compare_trace() {
  trace.on = false;
  std::vector<TracedCompare> out;
  std::map<uint32_t, uint32_t> visits;
  for (size_t i = 0; i < trace.count; ++i) {
    const Raw& r = trace.compares[i];
    out.push_back({r.site, visits[r.site]++, r.integer, value(r.a), value(r.b)});
  }
  return out;
}

bool compare_trace_wanted(const Module& module) {
  return trace.on && reinterpret_cast<uintptr_t>(module.handle) == trace.module_begin && trace.steps_left > 0;
}

// Each step: a compare of the module's noted; the bench's own code (a
// service the module called) stepped through; the step back into call.S,
// the system's code or the end of the budget ends the stepping.
LONG compare_trace_step(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* r = info->ExceptionRecord;
  CONTEXT* c = info->ContextRecord;
  // Wine on QEMU says "breakpoint" for a single step, and backs EIP up by
  // the length of an int3 that is not there.
  const uintptr_t next = reinterpret_cast<uintptr_t>(r->ExceptionAddress);
  // (A module's own int3 outside a trace is its fault, said as such.)
  const bool step = (r->ExceptionCode == EXCEPTION_SINGLE_STEP && trace.ever) ||
                    (r->ExceptionCode == EXCEPTION_BREAKPOINT && trace.on && c->Eip + 1 == next);
  if (!step) return EXCEPTION_CONTINUE_SEARCH;
  const uintptr_t eip = r->ExceptionCode == EXCEPTION_SINGLE_STEP ? c->Eip : next;
  c->Eip = eip;
  bool go_on = trace.on && --trace.steps_left > 0;
  if (eip >= trace.module_begin && eip < trace.module_end) {
    if (go_on && trace.count < kMaxCompares) {
      Raw& noted = trace.compares[trace.count];
      noted.site = uint32_t(eip - trace.module_begin);
      trace.count += note(reinterpret_cast<const uint8_t*>(eip), *c, noted);
    }
  } else if (eip < trace.bench_begin || eip >= trace.bench_end ||
             (eip >= reinterpret_cast<uintptr_t>(&bench_call_return) &&
              eip < reinterpret_cast<uintptr_t>(&bench_call_end))) {
    go_on = false;
  }
  if (go_on)
    c->EFlags |= 0x100;
  else
    c->EFlags &= ~0x100u;
  if ((c->ContextFlags & CONTEXT_FLOATING_POINT) != CONTEXT_FLOATING_POINT) return EXCEPTION_CONTINUE_EXECUTION;
  // Everything is read from the context before the frame is written
  // under the module's ESP, where the context itself may lie.
  std::memcpy(bench_resume_fpu, &c->FloatSave, sizeof bench_resume_fpu);
  const uint32_t frame[11] = {c->Edi, c->Esi, c->Ebp, 0, c->Ebx, c->Edx, c->Ecx, c->Eax, eip, c->SegCs, c->EFlags};
  auto* at = reinterpret_cast<uint32_t*>(c->Esp) - std::size(frame);
  std::memcpy(at, frame, sizeof frame);
  bench_resume_esp = reinterpret_cast<uint32_t>(at);
  bench_resume();
}
