// The contract every gauge module keeps with the host, checked on a built
// module through the bench: the exported records, the seven gauge routines'
// service calls, arguments and results, the calling convention, and the
// service table being read afresh.
//
//   frame_test MODULE
#include <cstring>
#include <vector>

#include "bench/core/host.h"
#include "tests/check.h"
#include "tests/record_check.h"

namespace {

void exported_records(Bench& b) {
  // As stored in the file, before the bench wrote its table address.
  const PeExport* imports = b.pe.find_export("ImportTable");
  const uint8_t* file_table = b.pe.at(imports->rva, 16);
  const uint32_t expected_table[4] = {0x0F, 0, 0, 0};
  for (int i = 0; i < 4; ++i)
    expect(file_table && word_at(file_table, 4 * i) == expected_table[i],
           "ImportTable word %d in the file is %u", i, expected_table[i]);

  const void* l = b.linkage;
  const uint32_t init = word_at(l, 4), deinit = word_at(l, 8);
  expect(word_at(l, 0) == 0x13, "Linkage.linkage_id is 0x13");
  expect(init && deinit, "Linkage names module_init and module_deinit");
  for (int off : {12, 16, 20, 28}) expect(word_at(l, off) == 0, "Linkage word at %d is zero", off);
  expect(word_at(l, 24) == addr(b.header), "Linkage.gauges[0] is the gauge header");

  const void* h = b.header;
  expect(word_at(h, 0) == 610, "header_id is 610");
  expect(word_at(h, 40) == 0, "host_param_0 is zero");
  for (int off = 48; off < 88; off += 4) expect(word_at(h, off) == 0, "host_reserved at %d", off);
  ElementHeader** root = b.header->elements;
  expect(root[0] && root[1] == nullptr, "the root list holds one element and the null");
  expect(root[0]->element_type == StaticImage, "the root element is a static image");

  // module_init and module_deinit take nothing and return nothing.
  for (uint32_t fn : {init, deinit})
    b.call_checked("module routine", reinterpret_cast<void*>(fn), nullptr, 0, 0, Returns::Nothing);
}

struct Expected {
  uint32_t offset;
  std::vector<uint32_t> args;
};

void routines_forward(Bench& b) {
  b.evaluate_on_update = false;
  ElementHeader* first = b.header->elements[0];
  auto* image = reinterpret_cast<StaticImageElement*>(first);
  uint32_t list = 0;  // the mouse list, as install registers it

  struct Case {
    int routine;
    uint32_t arg;
  };
  const Case cases[] = {{1, 0}, {1, 0xFFFFFFFFu}, {0, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 1},
                        {4, 0x80000000u}, {5, 0}, {6, 0}};
  for (const Case& c : cases) {
    // Distinct results, so a routine that returns the wrong one shows.
    for (uint32_t i = 0; i < 64; ++i) b.results[i] = 0xC0DE0000u + i * 4 + c.arg;
    b.calls.clear();
    const uint32_t result = b.routine(c.routine, c.arg);
    const uint32_t header = addr(b.header), el = addr(first);
    if (b.mouse_list) list = addr(b.mouse_list);
    std::vector<Expected> want;
    switch (c.routine) {
      case 0: want = {{0x60, {el}}}; break;
      case 1:
        want = {{0x64, {el, c.arg}},
                {0x80, {list, header, addr(image->host_image) + 4}},
                {0x84, {list, header}}};
        break;
      case 2: want = {{0x68, {el}}}; break;
      case 3: want = {{0x6C, {el}}}; break;
      case 4: want = {{0x70, {el, c.arg}}}; break;
      case 5: want = {{0x74, {el}}}; break;
      case 6: want = {{0x88, {list, header}}, {0x7C, {el}}}; break;
    }
    const char* name = Bench::routine_name(c.routine);
    bool same = b.calls.size() == want.size();
    for (size_t i = 0; same && i < want.size(); ++i) {
      same = b.calls[i].offset == want[i].offset &&
             b.calls[i].arg_count == static_cast<int>(want[i].args.size());
      for (size_t a = 0; same && a < want[i].args.size(); ++a)
        same = b.calls[i].args[a] == want[i].args[a];
    }
    expect(same, "%s(0x%X) makes exactly the expected service calls, in order", name, c.arg);
    const uint32_t last = want.back().offset;
    expect(result == b.results[last / 4], "%s returns what %s returned", name, service_name(last));
    if (c.routine == 1)
      expect(b.mouse_list && image->host_image, "install leaves the mouse list registered");
  }
  expect(b.mouse_list == nullptr, "uninstall released the mouse list");
  b.routine(1, 0);  // installed again for what follows
  b.evaluate_on_update = true;
}

// A second table the host might switch to between two calls.
bool second_table_used = false;
uint32_t HOST_CALL other_update(ElementHeader*) {
  second_table_used = true;
  return 77;
}

void new_table_takes_effect(Bench& b) {
  b.evaluate_on_update = false;
  static void* other[64];
  std::memcpy(other, b.table, sizeof other);
  reinterpret_cast<PanelServices*>(other)->update_elements = other_update;
  b.import_table->services = reinterpret_cast<PanelServices*>(other);
  b.calls.clear();
  const uint32_t result = b.routine(3);
  expect(second_table_used && result == 77 && b.calls.empty(),
         "after the host replaces its table, gauge_update goes through the new one");
  b.import_table->services = b.table;
  b.routine(3);
  expect(b.calls.size() == 1 && b.calls[0].offset == 0x6C, "and back through the first table");
  b.evaluate_on_update = true;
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
uint32_t HOST_CALL install_then_swap(ElementHeader* e, uint32_t arg) {
  const uint32_t r = original_install(e, arg);
  current_bench->import_table->services = reinterpret_cast<PanelServices*>(swap_to);
  return r;
}

void table_swapped_during_install(Bench& b) {
  b.routine(6);
  std::memcpy(swap_to, b.table, sizeof swap_to);
  reinterpret_cast<PanelServices*>(swap_to)->install_mouse_areas = other_install_mouse;
  reinterpret_cast<PanelServices*>(swap_to)->register_mouse_areas = other_register_mouse;
  original_install = b.table->install_elements;
  b.table->install_elements = install_then_swap;
  b.calls.clear();
  const uint32_t result = b.routine(1);
  expect(swapped_calls == 11 && result == 0x5A5A && b.calls.size() == 1,
         "a table swapped in by install_elements carries install_mouse_areas and "
         "register_mouse_areas (calls %u, result 0x%X)", swapped_calls, result);
  b.table->install_elements = original_install;
  b.import_table->services = b.table;
  b.routine(6);
  b.routine(1);
}

// The entry routine is the module's own and accepts every notification:
// process detach, attach, thread attach, detach, and a reason Windows may add.
void entry_routine(Bench& b) {
  const void* entry = reinterpret_cast<const char*>(b.module) + b.pe.entry_point;
  for (uint32_t reason : {0u, 1u, 2u, 3u, 7u}) {
    const uint32_t args[3] = {addr(b.module), reason, 0};
    const BenchCall c = b.call_checked("the entry routine", entry, args, 12, 12, Returns::Word);
    expect(c.eax == 1, "the entry routine returns TRUE for reason %u (returned %u)", reason, c.eax);
  }
}

void calling_convention(Bench& b) {
  for (const std::string& p : b.problems) expect(false, "calling convention: %s", p.c_str());
  expect(b.problems.empty(), "every routine and callback removed exactly its own arguments");
  // The check itself: calling a routine as if it took an argument must show.
  const uint32_t arg = 0;
  b.call_checked("gauge_draw with a stray argument", reinterpret_cast<void*>(b.header->gauge_draw),
                 &arg, 4, 4, Returns::Word, false);
  expect(b.problems.size() == 1, "a routine that leaves an argument on the stack is reported");
  b.problems.clear();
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
  Bench bench;
  bench.flags_are_faults = true;  // our gauges leave no exception flag raised
  if (!expect(argc == 2 && bench.load(argv[1]), "load %s: %s", argc == 2 ? argv[1] : "(none)",
              bench.error.c_str()))
    return finish();
  exported_records(bench);
  routines_forward(bench);
  new_table_takes_effect(bench);
  table_swapped_during_install(bench);
  entry_routine(bench);
  calling_convention(bench);
  st0_narrowing();
  return finish();
}
