// The bench's service table: what every module finds through ImportTable.
// Each service records its call, finds the gauge it serves from the records
// it is handed, checks them, and acts as the host would; every entry gauges
// of this format do not use is a trap that names itself and stops the bench.
#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "bench/core/gauge.h"
#include "bench/core/module.h"
#include "bench/core/supervisor.h"

namespace {

Host* host = nullptr;  // the one the table acts for

// The log holds the calls since it was last cleared (a frame, a routine):
// far more than any gauge makes, and bounded, so a module that calls the
// host without end meets its timeout, not the end of the bench's memory.
constexpr size_t kMostLogged = size_t{1} << 16;

uint32_t record(uint32_t offset, std::initializer_list<uint32_t> args) {
  ServiceCall c{offset, {}, static_cast<int>(args.size())};
  int i = 0;
  for (uint32_t a : args) c.args[i++] = a;
  if (host->calls.size() < kMostLogged) host->calls.push_back(c);
  return host->results[offset / 4];
}
uint32_t word(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

std::string caller() {
  const Module* m = host->calling_module();
  return m ? m->name : "no module";
}

// An element service acts on a gauge's first element, and only that: the
// gauge it serves is the one whose root list holds it.
Gauge* gauge_of_element(uint32_t offset, ElementHeader* e) {
  if (Gauge* g = host->gauge_with_root(e)) return g;
  char line[200];
  std::snprintf(line, sizeof line, "%s was given %p, not the first element of any gauge (called by %s)",
                service_name(offset), static_cast<void*>(e), caller().c_str());
  host->fault(line);
  return nullptr;
}

// A mouse service serves the gauge whose header it is handed, with a list
// of that gauge's module, the one registered if there is one.
Gauge* gauge_of_mouse(uint32_t offset, MouseArea* list, GaugeHeader* h) {
  Gauge* g = host->gauge_with_header(h);
  char line[200] = "";
  if (!g)
    std::snprintf(line, sizeof line, "%s was given %p, not the header of any gauge (called by %s)",
                  service_name(offset), static_cast<void*>(h), caller().c_str());
  else if (!g->module.module_record(list, sizeof *list))
    std::snprintf(line, sizeof line, "%s was given %p, not a mouse list of the module",
                  service_name(offset), static_cast<void*>(list));
  else if (g->mouse_list && list != g->mouse_list)
    std::snprintf(line, sizeof line, "%s was given %p, not the registered mouse list %p",
                  service_name(offset), static_cast<void*>(list), static_cast<void*>(g->mouse_list));
  if (!line[0]) return g;
  host->fault(line);
  return nullptr;
}

// The services. Each records its call and acts as the host would.
uint32_t HOST_CALL query_elements(ElementHeader* e) {
  gauge_of_element(service::query_elements, e);
  return record(service::query_elements, {word(e)});
}
uint32_t HOST_CALL install_elements(ElementHeader* e, uint32_t arg) {
  const uint32_t result = record(service::install_elements, {word(e), arg});
  if (Gauge* g = gauge_of_element(service::install_elements, e)) g->give_host_records();
  return result;
}
uint32_t HOST_CALL initialize_elements(ElementHeader* e) {
  gauge_of_element(service::initialize_elements, e);
  return record(service::initialize_elements, {word(e)});
}
uint32_t HOST_CALL update_elements(ElementHeader* e) {
  const uint32_t r = record(service::update_elements, {word(e)});
  Gauge* g = gauge_of_element(service::update_elements, e);
  if (g && host->evaluate_on_update) g->evaluate();
  return r;
}
uint32_t HOST_CALL generate_elements(ElementHeader* e, uint32_t phase) {
  gauge_of_element(service::generate_elements, e);
  return record(service::generate_elements, {word(e), phase});
}
uint32_t HOST_CALL draw_elements(ElementHeader* e) {
  gauge_of_element(service::draw_elements, e);
  return record(service::draw_elements, {word(e)});
}
uint32_t HOST_CALL uninstall_elements(ElementHeader* e) {
  gauge_of_element(service::uninstall_elements, e);
  return record(service::uninstall_elements, {word(e)});
}
uint32_t HOST_CALL install_mouse_areas(MouseArea* list, GaugeHeader* h, void* a) {
  Gauge* g = gauge_of_mouse(service::install_mouse_areas, list, h);
  ElementHeader* first = g ? g->first_element() : nullptr;
  if (first && g->module.module_record(first, sizeof(StaticImageElement))) {
    char* const host_image_4 = static_cast<char*>(reinterpret_cast<StaticImageElement*>(first)->host_image) + 4;
    if (a != host_image_4) {
      char line[160];
      std::snprintf(line, sizeof line, "install_mouse_areas was given %p, not host_image + 4 (%p)", a,
                    static_cast<void*>(host_image_4));
      host->fault(line);
    }
  }
  return record(service::install_mouse_areas, {word(list), word(h), word(a)});
}
uint32_t HOST_CALL register_mouse_areas(MouseArea* list, GaugeHeader* h) {
  if (Gauge* g = gauge_of_mouse(service::register_mouse_areas, list, h)) g->mouse_list = list;
  return record(service::register_mouse_areas, {word(list), word(h)});
}
uint32_t HOST_CALL uninstall_mouse_areas(MouseArea* list, GaugeHeader* h) {
  if (Gauge* g = gauge_of_mouse(service::uninstall_mouse_areas, list, h)) g->mouse_list = nullptr;
  return record(service::uninstall_mouse_areas, {word(list), word(h)});
}
uint32_t HOST_CALL trigger_event(uint32_t event, uint32_t parameter) {
  return record(service::trigger_event, {event, parameter});
}
uint32_t HOST_CALL read_variable(ModuleVariable* v) {
  // A variable record of the module that calls. Copied as bytes: the
  // bench's own code must not touch the FPU while the module's control word
  // (perhaps with exceptions unmasked) is in force.
  const Module* m = host->calling_module();
  if (m && m->module_writable(v, sizeof *v)) {
    std::memcpy(&v->value, &host->variables[v->token & 255], 8);
  } else {
    char line[160];
    std::snprintf(line, sizeof line, "read_variable was given %p, not a writable ModuleVariable "
                  "of the module", static_cast<void*>(v));
    host->fault(line);
  }
  return record(service::read_variable, {word(v)});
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
template <int... I>
constexpr std::array<void*, kServiceTableEntries> make_traps(std::integer_sequence<int, I...>) {
  return {reinterpret_cast<void*>(&trap<I>)...};
}

alignas(4) void* service_table[kServiceTableEntries];

}  // namespace

// The table, filled afresh, acting for `for_host` (null: none).
PanelServices* host_service_table(Host* for_host) {
  host = for_host;
  const auto traps = make_traps(std::make_integer_sequence<int, kServiceTableEntries>());
  for (int i = 0; i < kServiceTableEntries; ++i) service_table[i] = traps[i];
  auto* table = reinterpret_cast<PanelServices*>(service_table);
#define BENCH_SERVICE_ENTRY(name) table->name = name;  // each service above, under its field's name
  PANEL_SERVICES_USED(BENCH_SERVICE_ENTRY)
#undef BENCH_SERVICE_ENTRY
  return table;
}

// Distinct results, so a routine that hands back the wrong one shows.
void host_service_results(uint32_t* results) {
  for (uint32_t offset = 0; offset < kServiceTableEntries * 4; offset += 4)
    if (std::strcmp(service_name(offset), "?") != 0) results[offset / 4] = 0x5E000000 | offset;
}
