/*
 * Loads a gauge module and acts as its host: the file's records are checked before Windows loads
 * it, then its exports are checked again and its import table is pointed at a table of host
 * services. Each service records its call in current_bench->calls and returns a preset result.
 * current_bench, set by the latest Bench constructed, is how these free functions reach the bench.
 * After load succeeds, routine, evaluate and click call into the module through call_checked,
 * which notes any FPU control word, exception flag, popped-byte or register fault in problems.
 * evaluate and compose both rely on the element order that elements() returns.
 */
#include "bench/host.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <utility>


Bench* current_bench = nullptr;

long double BenchCall::st0_value() const {
  // The ten bytes of ST(0) go into a zeroed long double; any bytes past the tenth stay zero.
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
  // Example: 1.0 arrives as exponent 0x3FFF with significand 0x8000000000000000. unbiased is 0,
  // the low 11 bits are clear, and narrow becomes 0x3FF0000000000000, the bits of 1.0.
  if (exponent == 0 && significand == 0) {
    narrow = sign;
  } else if (exponent == 0x7FFF) {  // infinity or NaN, payload kept
    // An infinity or NaN needs its integer bit set, and a payload whose low 11 bits are clear so
    // that it fits the double's 52.
    if (!integer_bit || (significand & 0x7FF)) return false;
    narrow = sign | 0x7FF0000000000000ull | ((significand << 1) >> 12);
  } else {
    const int unbiased = exponent - 16383;
    // A clear integer bit (an unnormal, or a pseudo-denormal with exponent 0) fails here, as does
    // any exponent outside 2^-1074 to 2^1023.
    if (!integer_bit || unbiased > 1023 || unbiased < -1074) return false;
    if (unbiased >= -1022) {
      if (significand & 0x7FF) return false;
      narrow = sign | (uint64_t(unbiased + 1023) << 52) | ((significand << 1) >> 12);
    } else {  // a subnormal double
      // Example: unbiased -1023 gives shift 12, so significand 0x8000000000000000 narrows to
      // 0x0008000000000000, the subnormal 2^-1023. Any set bit below the shift would be lost, so
      // it fails.
      const int shift = 11 + (-1022 - unbiased);
      if (shift < 64 && (significand & ((uint64_t{1} << shift) - 1))) return false;
      narrow = sign | (shift < 64 ? significand >> shift : 0);
    }
  }
  return narrow == double_bits;
}

namespace {

// offset is a byte offset into the service table; offset / 4 is its slot in results.
struct ServiceInfo {
  uint32_t offset;
  const char* name;
  int arg_count;
};
constexpr ServiceInfo kServices[] = {
    {0x60, "query_elements", 1},      {0x64, "install_elements", 2},
    {0x68, "initialize_elements", 1}, {0x6C, "update_elements", 1},
    {0x70, "generate_elements", 2},   {0x74, "draw_elements", 1},
    {0x7C, "uninstall_elements", 1},  {0x80, "install_mouse_areas", 3},
    {0x84, "register_mouse_areas", 2}, {0x88, "uninstall_mouse_areas", 2},
    {0x90, "trigger_event", 2},       {0xA0, "read_variable", 1},
};

// The args are stored in order and the call is appended to calls. The return is whatever results
// holds for that slot; the constructor presets it, for example to 0x5E0000A0 for read_variable.
uint32_t record(uint32_t offset, std::initializer_list<uint32_t> args) {
  ServiceCall c{offset, {}, static_cast<int>(args.size())};
  int i = 0;
  for (uint32_t a : args) c.args[i++] = a;
  current_bench->calls.push_back(c);
  return current_bench->results[offset / 4];
}
// The module's pointers are 32-bit words, so addresses are passed to it truncated to 32 bits.
uint32_t word(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// The services. Each records its call and acts as the host would.
uint32_t HOST_CALL query_elements(ElementHeader* e) { return record(0x60, {word(e)}); }
// Gives the first eight static images a host image each, and the first eight strings a text
// buffer. Each buffer is filled with the 0xA5 guard byte and holds an empty string. evaluate
// counts strings in the same tree order to find each string's buffer again.
uint32_t HOST_CALL install_elements(ElementHeader* e, uint32_t arg) {
  Bench& b = *current_bench;
  int images = 0, texts = 0;
  for (ElementHeader* el : b.elements()) {
    if (el->element_type == StaticImage && images < 8)
      reinterpret_cast<StaticImageElement*>(el)->host_image = b.host_images[images++];
    if (el->element_type == String && texts < 8) {
      auto& buf = b.text_buffers[texts++];
      std::memset(buf.bytes, 0xA5, sizeof buf.bytes);
      buf.text()[0] = 0;
      reinterpret_cast<StringElement*>(el)->text = buf.text();
    }
  }
  return record(0x64, {word(e), arg});
}
uint32_t HOST_CALL initialize_elements(ElementHeader* e) { return record(0x68, {word(e)}); }
// The call is recorded before evaluate runs, so it appears in calls ahead of the callback calls
// made by evaluate.
uint32_t HOST_CALL update_elements(ElementHeader* e) {
  const uint32_t r = record(0x6C, {word(e)});
  if (current_bench->evaluate_on_update) current_bench->evaluate();
  return r;
}
uint32_t HOST_CALL generate_elements(ElementHeader* e, uint32_t phase) {
  return record(0x70, {word(e), phase});
}
uint32_t HOST_CALL draw_elements(ElementHeader* e) { return record(0x74, {word(e)}); }
uint32_t HOST_CALL uninstall_elements(ElementHeader* e) { return record(0x7C, {word(e)}); }
uint32_t HOST_CALL install_mouse_areas(MouseArea* list, GaugeHeader* h, void* a) {
  return record(0x80, {word(list), word(h), word(a)});
}
// click scans this list; uninstall_mouse_areas clears it, and after that no click finds a target.
uint32_t HOST_CALL register_mouse_areas(MouseArea* list, GaugeHeader* h) {
  current_bench->mouse_list = list;
  return record(0x84, {word(list), word(h)});
}
uint32_t HOST_CALL uninstall_mouse_areas(MouseArea* list, GaugeHeader* h) {
  current_bench->mouse_list = nullptr;
  return record(0x88, {word(list), word(h)});
}
uint32_t HOST_CALL trigger_event(uint32_t event, uint32_t parameter) {
  return record(0x90, {event, parameter});
}
// A variable lying partly outside the module image is left unwritten. Tokens index variables
// modulo 256.
uint32_t HOST_CALL read_variable(ModuleVariable* v) {
  Bench& b = *current_bench;
  // Copied as bytes: the bench's own code must not touch the FPU while the
  // module's control word (perhaps with exceptions unmasked) is in force.
  if (b.in_module(v, sizeof *v)) std::memcpy(&v->value, &b.variables[v->token & 255], 8);
  return record(0xA0, {word(v)});
}

// Every other entry of the table: the module called something no gauge of
// this format should; say which, and stop.
template <int Index>
uint32_t HOST_CALL trap() {
  // Index * 4 is the slot's byte offset, the same scale as the offsets in kServices. The process
  // ends with code 3 and never returns.
  std::fprintf(stdout, "error: the module called host service 0x%02X, which gauges of this "
               "format do not use\n", Index * 4);
  std::fflush(stdout);
  ExitProcess(3);
}
constexpr int kTableEntries = 64;
// One distinct trap per slot, so the message names the exact slot the module called.
template <int... I>
constexpr std::array<void*, kTableEntries> make_traps(std::integer_sequence<int, I...>) {
  return {reinterpret_cast<void*>(&trap<I>)...};
}

// 64 slots, seen by the module as a PanelServices. Any slot not overwritten in the constructor
// keeps its trap.
alignas(4) void* service_table[kTableEntries];

}  // namespace

// "?" for an offset that kServices does not list.
const char* service_name(uint32_t offset) {
  for (const auto& s : kServices)
    if (s.offset == offset) return s.name;
  return "?";
}

// Every slot first gets a trap; then the twelve known services overwrite their own slots through
// PanelServices' named fields.
Bench::Bench() : table(reinterpret_cast<PanelServices*>(service_table)) {
  current_bench = this;
  const auto traps = make_traps(std::make_integer_sequence<int, kTableEntries>());
  for (int i = 0; i < kTableEntries; ++i) service_table[i] = traps[i];
  table->query_elements = query_elements;
  table->install_elements = install_elements;
  table->initialize_elements = initialize_elements;
  table->update_elements = update_elements;
  table->generate_elements = generate_elements;
  table->draw_elements = draw_elements;
  table->uninstall_elements = uninstall_elements;
  table->install_mouse_areas = install_mouse_areas;
  table->register_mouse_areas = register_mouse_areas;
  table->uninstall_mouse_areas = uninstall_mouse_areas;
  table->trigger_event = trigger_event;
  table->read_variable = read_variable;
  for (const auto& s : kServices) results[s.offset / 4] = 0x5E000000 | s.offset;
}

// current_bench is cleared only while it still names this bench, so a bench constructed later
// keeps its place.
Bench::~Bench() {
  if (module) FreeLibrary(module);
  if (current_bench == this) current_bench = nullptr;
}

// Indices follow the order of fns in routine(); anything outside 0 to 6 gives "?".
const char* Bench::routine_name(int index) {
  static const char* const names[] = {"gauge_query", "gauge_install", "gauge_initialize",
                                      "gauge_update", "gauge_generate", "gauge_draw",
                                      "gauge_uninstall"};
  return index >= 0 && index < 7 ? names[index] : "?";
}

// An unknown type gives 0, which elements() treats as the end of that list.
size_t Bench::element_size(uint32_t type) {
  switch (type) {
    case StaticImage: return sizeof(StaticImageElement);
    case Needle: return sizeof(NeedleElement);
    case String: return sizeof(StringElement);
    case Slider: return sizeof(SliderElement);
  }
  return 0;
}

bool Bench::in_module(const void* p, size_t size) const {
  if (!module) return false;
  const uintptr_t base = reinterpret_cast<uintptr_t>(module), at = reinterpret_cast<uintptr_t>(p);
  // Written so that nothing can overflow: size <= size_of_image keeps the subtraction
  // non-negative. Example: with size_of_image 0x1000 and size 8, base+0xFF8 passes and base+0xFF9
  // fails.
  return at >= base && size <= pe.size_of_image && at - base <= pe.size_of_image - size;
}

std::vector<ElementHeader*> Bench::elements() const {
  std::vector<ElementHeader*> out;
  if (!header) return out;
  // Depth first: an element, then the elements over it.
  auto walk = [&](auto&& self, ElementHeader** list, int depth) -> void {
    // A list ends at a null entry or at an entry slot outside the module. Nesting stops at depth
    // 16 and output at 64 elements, which bounds a list that loops back on itself.
    for (int i = 0; depth < 16 && out.size() < 64 && in_module(list + i, 4) && list[i]; ++i) {
      ElementHeader* e = list[i];
      // A bad element drops the rest of its own list, but the lists of outer levels carry on.
      if (!in_module(e, sizeof *e) || !element_size(e->element_type) ||
          !in_module(e, element_size(e->element_type)))
        return;
      out.push_back(e);
      if (e->following_elements) self(self, e->following_elements, depth + 1);
    }
  };
  walk(walk, header->elements, 0);
  return out;
}

BenchCall Bench::call_checked(const char* what, const void* routine, const uint32_t* args,
                              uint32_t arg_bytes, int expect_popped, bool leaf) {
  BenchCall c;
  // A leaf call starts with the bench's control_word loaded; otherwise control_in is 0 and the
  // word in force before the call is the one expected back.
  c.control_in = leaf ? control_word : 0;
  uint16_t before = 0;
  asm volatile("fnstcw %0" : "=m"(before));
  bench_call(routine, args, arg_bytes, &c);
  char line[160];
  const uint16_t expected_control = c.control_in ? c.control_in : before;
  // 0x1F3F covers the x87 exception masks, precision control, rounding control and the infinity
  // bit, so the condition-free bits 6, 7 and 13 to 15 are ignored.
  if ((c.control_out & 0x1F3F) != (expected_control & 0x1F3F)) {
    std::snprintf(line, sizeof line, "%s changed the FPU control word from 0x%04X to 0x%04X", what,
                  expected_control, c.control_out);
    problems.push_back(line);
  }
  // The bench cleared the flags before the call; a callback or handler must
  // leave none raised (the bench's own services raise none either).
  if (leaf && (c.fpu_status & 0x3F)) {
    std::snprintf(line, sizeof line, "%s left FP exception flags 0x%02X raised", what,
                  c.fpu_status & 0x3F);
    problems.push_back(line);
  }
  // The routines and callbacks are expected to remove their own arguments from the stack, exactly
  // arg_bytes of them.
  if (c.popped != expect_popped) {
    std::snprintf(line, sizeof line, "%s removed %d bytes of arguments, not %d", what,
                  static_cast<int>(c.popped), expect_popped);
    problems.push_back(line);
  }
  if (!c.registers_kept) {
    std::snprintf(line, sizeof line, "%s did not preserve EBX, ESI, EDI and EBP", what);
    problems.push_back(line);
  }
  return c;
}

// header must be set by a successful load, and index must be 0 to 6. Only gauge_install and
// gauge_generate take a 32-bit argument and remove 4 bytes. These calls go in as non-leaf, so
// raised flags are not checked. The result is the routine's EAX.
uint32_t Bench::routine(int index, uint32_t arg) {
  const void* fns[] = {reinterpret_cast<void*>(header->gauge_query),
                       reinterpret_cast<void*>(header->gauge_install),
                       reinterpret_cast<void*>(header->gauge_initialize),
                       reinterpret_cast<void*>(header->gauge_update),
                       reinterpret_cast<void*>(header->gauge_generate),
                       reinterpret_cast<void*>(header->gauge_draw),
                       reinterpret_cast<void*>(header->gauge_uninstall)};
  const bool takes_arg = index == 1 || index == 4;
  return call_checked(routine_name(index), fns[index], &arg, takes_arg ? 4 : 0, takes_arg ? 4 : 0,
                      false)
      .eax;
}

void Bench::evaluate() {
  // readings are rebuilt on every call. compose finds each element's reading by axis: -1 for a
  // needle or string, 0 and 1 for a slider's x and y.
  readings.clear();
  int texts = 0;
  for (ElementHeader* e : elements()) {
    auto refresh = [&](ModuleVariable& v) {
      // A source with token 0 keeps whatever value it holds.
      if (v.token) std::memcpy(&v.value, &variables[v.token & 255], 8);
    };
    auto variable_callback = [&](ModuleVariable& source, VariableCallback cb, int axis,
                                 const char* what) {
      if (!cb) return;
      refresh(source);
      uint32_t arg = word(&source);
      Reading r{e, axis, call_checked(what, reinterpret_cast<void*>(cb), &arg, 4, 4), "", false};
      readings.push_back(r);
    };
    if (e->element_type == Needle) {
      auto* n = reinterpret_cast<NeedleElement*>(e);
      variable_callback(n->source, n->callback, -1, "needle callback");
    } else if (e->element_type == Slider) {
      auto* s = reinterpret_cast<SliderElement*>(e);
      variable_callback(s->axis_x.source, s->axis_x.callback, 0, "slider x callback");
      variable_callback(s->axis_y.source, s->axis_y.callback, 1, "slider y callback");
    } else if (e->element_type == String && texts < 8) {
      auto* s = reinterpret_cast<StringElement*>(e);
      TextBuffer& buf = text_buffers[texts++];
      for (auto& v : s->sources) refresh(v);
      // The buffer index has already advanced, so later strings still meet the buffers
      // install_elements gave them. A string whose text no longer points at its buffer is not
      // called.
      if (!s->callback || s->text != buf.text()) continue;
      // The host's buffer keeps what was written before; everything past
      // max_length + 1 bytes, and the guard in front, must stay untouched.
      const size_t limit = s->max_length >= 0 && s->max_length < int(kTextSize) ? s->max_length + 1
                                                                                : kTextSize;
      // Only the writable span keeps its earlier text. The front guard and the tail are guarded
      // afresh before each call, so only this call's writes show.
      std::memset(buf.bytes, 0xA5, kTextGuard);
      std::memset(buf.text() + limit, 0xA5, sizeof buf.bytes - kTextGuard - limit);
      // Two zero words are the 8-byte double 0.0, and the callback must remove all 8 bytes.
      const uint32_t arg[2] = {0, 0};  // the host passes 0.0
      Reading r{e, -1, call_checked("text callback", reinterpret_cast<void*>(s->callback), arg, 8, 8),
                "", false};
      for (size_t i = 0; i < sizeof buf.bytes; ++i)
        if ((i < kTextGuard || i >= kTextGuard + limit) && uint8_t(buf.bytes[i]) != 0xA5)
          r.overflow = true;
      r.text.assign(buf.text(), strnlen(buf.text(), limit));
      // Example: with limit 11 and no zero byte among those 11, strnlen gives 11, and the reading
      // counts as an overflow.
      if (r.text.size() >= limit) r.overflow = true;  // not terminated within the limit
      readings.push_back(r);
    }
  }
}

bool Bench::click(int x, int y) {
  // The innermost child area holding the point whose events include a click.
  MouseArea* target = nullptr;
  // depth rises at each Parent entry and falls at each ParentEnd. Because the test is strictly
  // greater, the first matching child at the deepest level wins over later ones at the same depth.
  int depth = 0, target_depth = -1;
  // The scan ends at ListEnd, or at the first entry that is not wholly inside the module.
  for (MouseArea* m = mouse_list; in_module(m, sizeof *m) && m->kind != ListEnd; ++m) {
    if (m->kind == Parent) ++depth;
    if (m->kind == ParentEnd) --depth;
    if (m->kind == Child && x >= m->x && x < m->x + m->width && y >= m->y &&
        y < m->y + m->height && (m->event_flags & ClickEventFlag) && m->handler &&
        depth > target_depth) {
      target = m;
      target_depth = depth;
    }
  }
  if (!target) return false;
  // The point lives in the bench, so the pointer passed to the handler stays valid for the whole
  // call; the handler must remove 8 bytes.
  click_point[0] = x, click_point[1] = y;
  const uint32_t args[2] = {word(click_point), ClickEventFlag};
  call_checked("mouse handler", reinterpret_cast<void*>(target->handler), args, 8, 8);
  return true;
}

// ---------------------------------------------------------------------------
// Loading

namespace {

// Reads the module's records from the file, before anything of it runs.
struct FileView {
  const PeFile& pe;
  // Virtual addresses are read as if the file sat at its preferred base; any address below
  // image_base gives null.
  const uint8_t* at_va(uint32_t va, uint32_t size) const {
    return va < pe.image_base ? nullptr : pe.at(va - pe.image_base, size);
  }
  bool u32_at(uint32_t va, uint32_t& out) const {
    const uint8_t* p = at_va(va, 4);
    if (p) std::memcpy(&out, p, 4);
    return p;
  }
};

}  // namespace

// Checked from the file alone, so a file that fails is never loaded and none of its code runs. The
// file must be a DLL with ImportTable at ordinal 1 and Linkage at ordinal 2, both in writable,
// non-executable sections. The chain is then followed: linkage_id, the gauge pointer at
// Linkage+24, header_id at the gauge, the element list at gauge+8, and the first element's type.
bool Bench::check_file() {
  pe = read_pe(path);
  if (!pe.error.empty()) return error = pe.error, false;
  if (!pe.is_dll()) return error = path + " is not a DLL", false;
  const char* not_gauge = " is not a gauge module: ";
  const PeExport* imports = pe.find_export("ImportTable");
  const PeExport* link = pe.find_export("Linkage");
  if (!imports || imports->ordinal != 1)
    return error = path + not_gauge + "no export ImportTable at ordinal 1", false;
  if (!link || link->ordinal != 2)
    return error = path + not_gauge + "no export Linkage at ordinal 2", false;
  for (const PeExport* e : {imports, link}) {
    const PeSection* s = pe.section_of(e->rva);
    if (!s || !s->writable() || s->executable())
      return error = path + not_gauge + e->name + " is not in writable data", false;
  }
  const FileView file{pe};
  const uint32_t base = pe.image_base;
  uint32_t linkage_id = 0, gauge = 0, header_id = 0, elements = 0, first = 0, type = 0;
  if (!file.u32_at(base + link->rva, linkage_id) || linkage_id != LinkageId)
    return error = path + not_gauge + "linkage_id is not 0x13", false;
  if (!file.u32_at(base + link->rva + 24, gauge) || !gauge || !file.u32_at(gauge, header_id))
    return error = path + not_gauge + "Linkage names no GaugeHeader", false;
  if (header_id != GaugeHeaderId) return error = path + not_gauge + "header_id is not 610", false;
  if (!file.u32_at(gauge + 8, elements) || !file.u32_at(elements, first) ||
      !file.u32_at(first, type))
    return error = path + not_gauge + "the gauge has no root element", false;
  if (type != StaticImage)
    return error = path + not_gauge + "the root element is not a static image", false;
  return true;
}

bool Bench::check_loaded() {
  // Windows may place the module away from its preferred base, so the exports are looked up again.
  // A name and an ordinal that resolve to different addresses are refused.
  void* by_ordinal_1 = reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(1)));
  void* by_ordinal_2 = reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(2)));
  void* by_name_1 = reinterpret_cast<void*>(GetProcAddress(module, "ImportTable"));
  void* by_name_2 = reinterpret_cast<void*>(GetProcAddress(module, "Linkage"));
  if (!by_ordinal_1 || by_ordinal_1 != by_name_1 || !by_ordinal_2 || by_ordinal_2 != by_name_2)
    return error = path + ": exports by name and by ordinal disagree", false;
  import_table = static_cast<struct ImportTable*>(by_ordinal_1);
  linkage = static_cast<ModuleLinkage*>(by_ordinal_2);
  if (!in_module(linkage, sizeof *linkage) || !in_module(import_table, sizeof *import_table))
    return error = path + ": exports lie outside the module", false;
  // Only the first gauge the linkage names is used; its element list must have at least 8 bytes
  // inside the module.
  header = linkage->gauges[0];
  if (!in_module(header, sizeof *header) || !in_module(header->elements, 8))
    return error = path + ": the gauge header lies outside the module", false;
  return true;
}

bool Bench::load(const std::string& module_path) {
  path = module_path;
  if (!check_file()) return false;
  // Loading runs the module's entry point, which is why check_file comes first. A failure after
  // this point leaves the module loaded until the destructor frees it.
  module = LoadLibraryA(path.c_str());
  if (!module) {
    error = path + ": Windows could not load it (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  if (!check_loaded()) return false;
  // The module's services pointer is set only after both checks pass; calls before this point
  // would go through whatever the module held there.
  import_table->services = table;  // before anything else of the gauge runs
  return true;
}

namespace {
struct NamedVariable {
  const char* name;
  uint32_t token;
};
constexpr NamedVariable kVariables[] = {{"Auxiliary", Auxiliary}, {"Latitude", Latitude},
                                        {"Longitude", Longitude}, {"Heading", Heading},
                                        {"LubePressure", LubePressure}};
}  // namespace

const char* variable_name(uint32_t token) {
  for (const auto& v : kVariables)
    if (v.token == token) return v.name;
  // Token 0 reads as "none"; any other token without a name reads as "?".
  return token ? "?" : "none";
}

bool parse_variable(const std::string& s, uint32_t& token) {
  for (const auto& v : kVariables)
    if (s == v.name) return token = v.token, true;
  char* end = nullptr;
  const long n = std::strtol(s.c_str(), &end, 10);
  // strtol must consume the whole string, so "71" gives 71, while "7x", "0" and "256" fail.
  // Leading blanks and a sign are accepted, so " +7" gives 7.
  if (s.empty() || *end || n < 1 || n > 255) return false;
  token = static_cast<uint32_t>(n);
  return true;
}

bool parse_number(const std::string& s, double& out) {
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  // Empty text, or anything left after the number such as a trailing space, fails; "1e3" gives
  // 1000.
  return !s.empty() && !*end;
}
