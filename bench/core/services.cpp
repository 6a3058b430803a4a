// The bench's service table: what the module finds through ImportTable.
// Each service records its call, checks that it was handed the module's own
// records, and acts as the host would; every entry gauges of this format do
// not use is a trap that names itself and stops the bench.
#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "bench/core/host.h"

namespace {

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

uint32_t record(uint32_t offset, std::initializer_list<uint32_t> args) {
  ServiceCall c{offset, {}, static_cast<int>(args.size())};
  int i = 0;
  for (uint32_t a : args) c.args[i++] = a;
  current_bench->calls.push_back(c);
  return current_bench->results[offset / 4];
}
uint32_t word(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// An element service acts on the gauge's first element, and only that.
bool first_element(uint32_t offset, ElementHeader* e) {
  Bench& b = *current_bench;
  if (b.header && e == b.header->elements[0]) return true;
  char line[160];
  std::snprintf(line, sizeof line, "%s was given %p, not the gauge's first element %p",
                service_name(offset), static_cast<void*>(e),
                b.header ? static_cast<void*>(b.header->elements[0]) : nullptr);
  b.fault(line);
  return false;
}

// A mouse service gets the module's list and the gauge's own header.
bool mouse_records(uint32_t offset, MouseArea* list, GaugeHeader* h) {
  Bench& b = *current_bench;
  char line[160] = "";
  if (h != b.header)
    std::snprintf(line, sizeof line, "%s was given %p, not the gauge's header %p",
                  service_name(offset), static_cast<void*>(h), static_cast<void*>(b.header));
  else if (!b.module_record(list, sizeof *list))
    std::snprintf(line, sizeof line, "%s was given %p, not a mouse list of the module",
                  service_name(offset), static_cast<void*>(list));
  else if (b.mouse_list && list != b.mouse_list)
    std::snprintf(line, sizeof line, "%s was given %p, not the registered mouse list %p",
                  service_name(offset), static_cast<void*>(list), static_cast<void*>(b.mouse_list));
  if (line[0]) b.fault(line);
  return !line[0];
}

// The services. Each records its call and acts as the host would.
uint32_t HOST_CALL query_elements(ElementHeader* e) {
  first_element(0x60, e);
  return record(0x60, {word(e)});
}
uint32_t HOST_CALL install_elements(ElementHeader* e, uint32_t arg) {
  Bench& b = *current_bench;
  const uint32_t result = record(0x64, {word(e), arg});
  if (!first_element(0x64, e)) return result;
  int images = 0, texts = 0;
  for (ElementHeader* el : b.elements()) {
    if (!b.module_writable(el, Bench::element_size(el->element_type))) {
      b.fault(b.element_label(el) + " lies in read-only memory, where the host cannot write "
              "its fields");
      continue;
    }
    if (el->element_type == StaticImage && images < 8)
      reinterpret_cast<StaticImageElement*>(el)->host_image = b.host_images[images++];
    if (el->element_type == String && texts < 8 && b.text_buffers[texts]) {
      char* text = b.text_buffers[texts++];
      std::memset(text - Bench::kTextGuard, 0xA5, Bench::kTextGuard + Bench::kTextSize + Bench::kTextTail);
      text[0] = 0;
      reinterpret_cast<StringElement*>(el)->text = text;
    }
  }
  return result;
}
uint32_t HOST_CALL initialize_elements(ElementHeader* e) {
  first_element(0x68, e);
  return record(0x68, {word(e)});
}
uint32_t HOST_CALL update_elements(ElementHeader* e) {
  const uint32_t r = record(0x6C, {word(e)});
  if (first_element(0x6C, e) && current_bench->evaluate_on_update) current_bench->evaluate();
  return r;
}
uint32_t HOST_CALL generate_elements(ElementHeader* e, uint32_t phase) {
  first_element(0x70, e);
  return record(0x70, {word(e), phase});
}
uint32_t HOST_CALL draw_elements(ElementHeader* e) {
  first_element(0x74, e);
  return record(0x74, {word(e)});
}
uint32_t HOST_CALL uninstall_elements(ElementHeader* e) {
  first_element(0x7C, e);
  return record(0x7C, {word(e)});
}
uint32_t HOST_CALL install_mouse_areas(MouseArea* list, GaugeHeader* h, void* a) {
  Bench& b = *current_bench;
  mouse_records(0x80, list, h);
  if (b.header && b.module_record(b.header->elements[0], sizeof(StaticImageElement))) {
    auto* image = reinterpret_cast<StaticImageElement*>(b.header->elements[0]);
    if (a != static_cast<char*>(image->host_image) + 4) {
      char line[160];
      std::snprintf(line, sizeof line, "install_mouse_areas was given %p, not host_image + 4 (%p)",
                    a, static_cast<void*>(static_cast<char*>(image->host_image) + 4));
      b.fault(line);
    }
  }
  return record(0x80, {word(list), word(h), word(a)});
}
uint32_t HOST_CALL register_mouse_areas(MouseArea* list, GaugeHeader* h) {
  if (mouse_records(0x84, list, h)) current_bench->mouse_list = list;
  return record(0x84, {word(list), word(h)});
}
uint32_t HOST_CALL uninstall_mouse_areas(MouseArea* list, GaugeHeader* h) {
  if (mouse_records(0x88, list, h)) current_bench->mouse_list = nullptr;
  return record(0x88, {word(list), word(h)});
}
uint32_t HOST_CALL trigger_event(uint32_t event, uint32_t parameter) {
  return record(0x90, {event, parameter});
}
uint32_t HOST_CALL read_variable(ModuleVariable* v) {
  Bench& b = *current_bench;
  // Copied as bytes: the bench's own code must not touch the FPU while the
  // module's control word (perhaps with exceptions unmasked) is in force.
  if (b.module_writable(v, sizeof *v)) {
    std::memcpy(&v->value, &b.variables[v->token & 255], 8);
  } else {
    char line[160];
    std::snprintf(line, sizeof line, "read_variable was given %p, not a writable ModuleVariable "
                  "of the module", static_cast<void*>(v));
    b.fault(line);
  }
  return record(0xA0, {word(v)});
}

// Every other entry of the table: the module called something no gauge of
// this format should; say which, and stop.
template <int Index>
uint32_t HOST_CALL trap() {
  std::fprintf(stdout, "error: the module called host service 0x%02X, which gauges of this "
               "format do not use\n", Index * 4);
  bench_work_done();
  ExitProcess(3);
}
constexpr int kTableEntries = kServiceTableEntries;
template <int... I>
constexpr std::array<void*, kTableEntries> make_traps(std::integer_sequence<int, I...>) {
  return {reinterpret_cast<void*>(&trap<I>)...};
}

alignas(4) void* service_table[kTableEntries];

}  // namespace

const char* service_name(uint32_t offset) {
  for (const auto& s : kServices)
    if (s.offset == offset) return s.name;
  return "?";
}

PanelServices* bench_services() {
  const auto traps = make_traps(std::make_integer_sequence<int, kTableEntries>());
  for (int i = 0; i < kTableEntries; ++i) service_table[i] = traps[i];
  auto* table = reinterpret_cast<PanelServices*>(service_table);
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
  return table;
}

void bench_service_results(uint32_t* results) {
  for (const auto& s : kServices) results[s.offset / 4] = 0x5E000000 | s.offset;
}
