// The contract every gauge module keeps with the host, checked on a built
// module through the bench: the exported records, the seven gauge routines'
// service calls, arguments and results, the calling convention, and the
// service table being read afresh.
//
//   frame_test MODULE
#include <cstring>
#include <vector>

#include "bench/core/core.h"
#include "tests/check.h"
#include "tests/loaded_gauge.h"
#include "tests/record_check.h"

namespace {

void exported_records(Gauge& g) {
  Module& m = g.module;
  // As stored in the file, before the bench wrote its table address.
  const PeExport* imports = m.pe.find_export("ImportTable");
  const uint8_t* file_table = m.pe.at(imports->rva, 16);
  const uint32_t expected_table[4] = {0x0F, 0, 0, 0};
  for (int i = 0; i < 4; ++i)
    expect(file_table && word_at(file_table, 4 * i) == expected_table[i],
           "ImportTable word %d in the file is %u", i, expected_table[i]);

  const void* l = m.linkage;
  const uint32_t init = word_at(l, 4), deinit = word_at(l, 8);
  expect(word_at(l, 0) == 0x13, "Linkage.linkage_id is 0x13");
  expect(init && deinit, "Linkage names module_init and module_deinit");
  for (int off : {12, 16, 20, 28}) expect(word_at(l, off) == 0, "Linkage word at %d is zero", off);
  expect(word_at(l, 24) == addr(g.header), "Linkage.gauges[0] is the gauge header");
  expect(word_at(l, 28) == 0 && m.gauges.size() == 1, "Linkage lists one gauge, then null");

  const void* h = g.header;
  expect(word_at(h, 0) == 610, "header_id is 610");
  expect(word_at(h, 40) == 0, "host_param_0 is zero");
  for (int off = 48; off < 88; off += 4) expect(word_at(h, off) == 0, "host_reserved at %d", off);
  ElementHeader** root = g.header->elements;
  expect(root[0] && root[1] == nullptr, "the root list holds one element and the null");
  expect(root[0]->element_type == StaticImage, "the root element is a static image");

  // module_init and module_deinit take nothing and return nothing.
  for (uint32_t fn : {init, deinit})
    g.host.call(m, "module routine", reinterpret_cast<void*>(fn), nullptr, 0, 0, Returns::Nothing);
}

void routines_forward(Gauge& g) {
  Host& host = g.host;
  host.evaluate_on_update = false;
  ElementHeader* first = g.header->elements[0];
  auto* image = reinterpret_cast<StaticImageElement*>(first);
  uint32_t list = 0;  // the mouse list, as install registers it

  struct Case {
    Routine routine;
    uint32_t arg;
  };
  const Case cases[] = {{Routine::Install, 0},    {Routine::Install, 0xFFFFFFFFu}, {Routine::Query, 0},
                        {Routine::Initialize, 0}, {Routine::Update, 0},            {Routine::Generate, 0},
                        {Routine::Generate, 1},   {Routine::Generate, 0x80000000u}, {Routine::Draw, 0},
                        {Routine::Uninstall, 0}};
  for (const Case& c : cases) {
    // Distinct results, so a routine that returns the wrong one shows.
    for (uint32_t i = 0; i < 64; ++i) host.results[i] = 0xC0DE0000u + i * 4 + c.arg;
    host.calls.clear();
    const uint32_t result = g.routine(c.routine, c.arg);
    if (g.mouse_list) list = addr(g.mouse_list);
    // What the host expects of each routine, by the protocol's table.
    const std::vector<ServiceCall> want =
        expected_calls(c.routine, {addr(first), c.arg, list, addr(g.header), addr(image->host_image) + 4});
    const char* name = routine_name(c.routine);
    bool same = host.calls.size() == want.size();
    for (size_t i = 0; same && i < want.size(); ++i) {
      same = host.calls[i].offset == want[i].offset && host.calls[i].arg_count == want[i].arg_count;
      for (int a = 0; same && a < want[i].arg_count; ++a) same = host.calls[i].args[a] == want[i].args[a];
    }
    expect(same, "%s(0x%X) makes exactly the expected service calls, in order", name, c.arg);
    const uint32_t last = want.back().offset;
    expect(result == host.results[last / 4], "%s returns what %s returned", name, service_name(last));
    if (c.routine == Routine::Install)
      expect(g.mouse_list && image->host_image, "install leaves the mouse list registered");
  }
  expect(g.mouse_list == nullptr, "uninstall released the mouse list");
  g.routine(Routine::Install);  // installed again for what follows
  host.evaluate_on_update = true;
}

// A second table the host might switch to between two calls.
bool second_table_used = false;
uint32_t HOST_CALL other_update(ElementHeader*) {
  second_table_used = true;
  return 77;
}

void new_table_takes_effect(Gauge& g) {
  Host& host = g.host;
  host.evaluate_on_update = false;
  static void* other[64];
  std::memcpy(other, host.table, sizeof other);
  reinterpret_cast<PanelServices*>(other)->update_elements = other_update;
  g.module.import_table->services = reinterpret_cast<PanelServices*>(other);
  host.calls.clear();
  const uint32_t result = g.routine(Routine::Update);
  expect(second_table_used && result == 77 && host.calls.empty(),
         "after the host replaces its table, gauge_update goes through the new one");
  g.module.import_table->services = host.table;
  g.routine(Routine::Update);
  expect(host.calls.size() == 1 && host.calls[0].offset == 0x6C, "and back through the first table");
  host.evaluate_on_update = true;
}

// A host may hand over a new table from inside install_elements: the mouse
// services that gauge_install calls next must come from that table.
uint32_t swapped_calls = 0;
uint32_t HOST_CALL other_install_mouse(MouseArea*, GaugeHeader*, void*) { return ++swapped_calls; }
uint32_t HOST_CALL other_register_mouse(MouseArea*, GaugeHeader*) {
  swapped_calls += 10;
  return 0x5A5A;
}
void* swap_to[64];
ElementArgService original_install = nullptr;
ImportTable* swapping_module = nullptr;  // whose table install_then_swap replaces
uint32_t HOST_CALL install_then_swap(ElementHeader* e, uint32_t arg) {
  const uint32_t r = original_install(e, arg);
  swapping_module->services = reinterpret_cast<PanelServices*>(swap_to);
  return r;
}

void table_swapped_during_install(Gauge& g) {
  Host& host = g.host;
  g.routine(Routine::Uninstall);
  std::memcpy(swap_to, host.table, sizeof swap_to);
  reinterpret_cast<PanelServices*>(swap_to)->install_mouse_areas = other_install_mouse;
  reinterpret_cast<PanelServices*>(swap_to)->register_mouse_areas = other_register_mouse;
  original_install = host.table->install_elements;
  host.table->install_elements = install_then_swap;
  swapping_module = g.module.import_table;
  host.calls.clear();
  const uint32_t result = g.routine(Routine::Install);
  expect(swapped_calls == 11 && result == 0x5A5A && host.calls.size() == 1,
         "a table swapped in by install_elements carries install_mouse_areas and "
         "register_mouse_areas (calls %u, result 0x%X)", swapped_calls, result);
  host.table->install_elements = original_install;
  g.module.import_table->services = host.table;
  g.routine(Routine::Uninstall);
  g.routine(Routine::Install);
}

// The entry routine is the module's own and accepts every notification:
// process detach, attach, thread attach, detach, and a reason Windows may add.
void entry_routine(Module& m) {
  const void* entry = reinterpret_cast<const char*>(m.handle) + m.pe.entry_point;
  for (uint32_t reason : {0u, 1u, 2u, 3u, 7u}) {
    const uint32_t args[3] = {addr(m.handle), reason, 0};
    const BenchCall c = m.host.call(m, "the entry routine", entry, args, 12, 12, Returns::Word);
    expect(c.eax == 1, "the entry routine returns TRUE for reason %u (returned %u)", reason, c.eax);
  }
}

void calling_convention(Gauge& g) {
  Host& host = g.host;
  for (const std::string& p : host.problems) expect(false, "calling convention: %s", p.c_str());
  expect(host.problems.empty(), "every routine and callback removed exactly its own arguments");
  // The check itself: calling a routine as if it took an argument must show.
  const uint32_t arg = 0;
  host.call(g.module, "gauge_draw with a stray argument", reinterpret_cast<void*>(g.header->gauge_draw), &arg,
            4, 4, Returns::Word, false);
  expect(host.problems.size() == 1, "a routine that leaves an argument on the stack is reported");
  host.problems.clear();
}

// The bench's own narrowing of ST(0), on 80-bit values written by hand: a
// value is a double only if no bit below the double's 52 is set.
void st0_narrowing() {
  auto st0 = [](uint64_t significand, uint16_t sign_exponent) {
    BenchCall c;
    std::memcpy(c.st0, &significand, 8);
    std::memcpy(c.st0 + 8, &sign_exponent, 2);
    return c;
  };
  const uint64_t one = 0x3FF0000000000000ull;
  expect(st0(0x8000000000000000ull, 0x3FFF).st0_is(one), "ST(0) = 1 is the double 1.0");
  expect(!st0(0x8000000000000001ull, 0x3FFF).st0_is(one), "ST(0) = 1 + 2^-63 is not the double 1.0");
}

}  // namespace

int main(int argc, char** argv) {
  Host host;
  host.flags_are_faults = true;  // our gauges leave no exception flag raised
  // Not installed: the routines are called here one by one.
  Gauge* const loaded = loaded_gauge(host, argc == 2 ? argv[1] : nullptr, false);
  if (!loaded) return finish();
  Gauge& gauge = *loaded;
  exported_records(gauge);
  routines_forward(gauge);
  new_table_takes_effect(gauge);
  table_swapped_during_install(gauge);
  entry_routine(gauge.module);
  calling_convention(gauge);
  st0_narrowing();
  return finish();
}
