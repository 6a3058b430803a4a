// The oil pressure gauge's records byte for byte, and its needle callback,
// through the bench on the built module.
//
//   oil_pressure_test Sumpmeter1.dll
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "bench/core/core.h"
#include "tests/check.h"
#include "tests/loaded_gauge.h"
#include "tests/record_check.h"

namespace {

uint64_t bits_of(double v) { return std::bit_cast<uint64_t>(v); }
uint32_t lo(double v) { return static_cast<uint32_t>(bits_of(v)); }
uint32_t hi(double v) { return static_cast<uint32_t>(bits_of(v) >> 32); }

void records(Gauge& b) {
  GaugeHeader* h = b.header;
  expect(std::strcmp(h->name, "Vexo.Sumpmeter1") == 0, "the gauge is named Vexo.Sumpmeter1");
  expect(h->host_param_1 == 101, "host_param_1 is 101");
  expect(b.module.linkage->module_init == b.module.linkage->module_deinit,
         "one routine serves as module_init and module_deinit");

  auto* dial = reinterpret_cast<StaticImageElement*>(h->elements[0]);
  ElementHeader** over = dial->header.following_elements;
  auto* needle = reinterpret_cast<NeedleElement*>(over[0]);
  expect(over[1] == nullptr, "one element lies over the dial");
  const uint32_t host_image = addr(dial->host_image);  // written by the bench at install
  record_words("oil_dial", dial, sizeof *dial,
               {{0, StaticImage}, {4, 102}, {32, addr(h)}, {40, addr(over)}, {48, 0x4001},
                {60, host_image}});
  expect(host_image != 0, "install filled host_image");
  const uint32_t callback = addr(reinterpret_cast<void*>(needle->callback));
  record_words("oil_needle", needle, sizeof *needle,
               {{0, Needle}, {4, 101}, {8, 50}, {12, 50}, {24, 12}, {28, 3}, {32, addr(h)},
                {44, addr(needle->header.failure_list)}, {48, 0x4003}, {60, LubePressure},
                {72, lo(needle->source.value)}, {76, hi(needle->source.value)},
                {88, callback}, {104, 44}, {108, 3}, {112, addr(needle->point_table)},
                {116, 14}, {120, 5}});
  expect(b.module.in_module(reinterpret_cast<void*>(needle->callback), 1), "the callback is the module's");
  record_words("oil_needle_failures", needle->header.failure_list, 24, {{0, 2}, {4, 2}});

  struct Row {
    int32_t x, y;
    double value;
  };
  const Row rows[14] = {{21, 29, -99999}, {21, 29, 0},     {32, 19, 1638},  {46, 14, 3277},
                        {61, 16, 4915},   {74, 22, 6554},  {83, 35, 8192},  {86, 50, 9830},
                        {83, 65, 11469},  {74, 77, 13107}, {61, 84, 14746}, {46, 89, 16384},
                        {39, 84, 18022},  {39, 84, 99999}};
  for (int i = 0; i < 14; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "point row %d", i + 1);
    record_words(name, &needle->point_table[i], 24,
                 {{0, uint32_t(rows[i].x)}, {4, uint32_t(rows[i].y)},
                  {8, lo(rows[i].value)}, {12, hi(rows[i].value)}});
  }

  // Parent with the help number, ParentEnd, ListEnd: 132 bytes.
  expect(b.mouse_list != nullptr, "install registered the mouse list");
  if (b.mouse_list) {
    record_words("mouse Parent", &b.mouse_list[0], 44, {{0, Parent}, {20, 0xFFFFFFFF}, {24, 0xA418}});
    record_words("mouse ParentEnd", &b.mouse_list[1], 44, {{0, ParentEnd}, {20, 0xFFFFFFFF}});
    record_words("mouse ListEnd", &b.mouse_list[2], 44, {{0, ListEnd}, {20, 0xFFFFFFFF}});
  }
  b.host.calls.clear();
  expect(!b.click(50, 50) && b.host.calls.empty(), "a click on the gauge calls nothing");
}

// The callback hands back exactly what the host stored, for every value:
// ST(0) holds the double widened to 80 bits, written out here by hand.
void callback_returns_value(Gauge& b) {
  Host& host = b.host;
  const struct {
    uint64_t bits;          // the double the host stores
    uint64_t significand;   // ST(0) on return: explicit integer bit at 63
    uint16_t sign_exponent;
  } cases[] = {
      {0x0000000000000000, 0x0000000000000000, 0x0000},  // 0
      {0x8000000000000000, 0x0000000000000000, 0x8000},  // -0
      {0x40C3330000000000, 0x9998000000000000, 0x400C},  // 9830
      {0xBFF0000000000000, 0x8000000000000000, 0xBFFF},  // -1
      {0xC0F869F000000000, 0xC34F800000000000, 0xC00F},  // -99999
      {0x40F869F000000000, 0xC34F800000000000, 0x400F},  // 99999
      {0x7FEFFFFFFFFFFFFF, 0xFFFFFFFFFFFFF800, 0x43FE},  // the largest double
      {0x7FF0000000000000, 0x8000000000000000, 0x7FFF},  // infinity
      {0xFFF0000000000000, 0x8000000000000000, 0xFFFF},  // -infinity
      {0x7FF8000000000000, 0xC000000000000000, 0x7FFF},  // quiet NaN
      {0xFFF8DEADBEEF0001, 0xC6F56DF778000800, 0xFFFF},  // quiet NaN with a payload
      {0x7FF0000000000001, 0x8000000000000800, 0x7FFF},  // signalling NaN, not quieted
      {0x0000000000000001, 0x8000000000000000, 0x3BCD},  // smallest subnormal
      {0x800FFFFFFFFFFFFF, 0xFFFFFFFFFFFFF000, 0xBC00},  // largest negative subnormal
  };
  auto* needle = reinterpret_cast<NeedleElement*>(b.header->elements[0]->following_elements[0]);
  // Under the bench's own control word, 24-bit precision toward zero, and
  // with the invalid and zero-divide exceptions unmasked.
  for (uint16_t control : {0, 0x0C7F, 0x0372, 0x0C72})
  for (const auto& c : cases) {
    host.control_word = control;
    std::memcpy(&needle->source.value, &c.bits, 8);
    const uint32_t arg = addr(&needle->source);
    const BenchCall r = host.call(b.module, "oil_needle_callback", reinterpret_cast<void*>(needle->callback), &arg,
                                  4, 4);
    uint64_t significand;
    uint16_t sign_exponent;
    std::memcpy(&significand, r.st0, 8);
    std::memcpy(&sign_exponent, r.st0 + 8, 2);
    expect(r.st0_loaded() && significand == c.significand && sign_exponent == c.sign_exponent,
           "0x%016llX comes back as %04X:%016llX, expected %04X:%016llX",
           static_cast<unsigned long long>(c.bits), sign_exponent,
           static_cast<unsigned long long>(significand), c.sign_exponent,
           static_cast<unsigned long long>(c.significand));
    expect(r.st0_is(c.bits), "the bench reads 0x%016llX back from ST(0)",
           static_cast<unsigned long long>(c.bits));
    expect((r.fpu_status & 0x3F) == 0 && r.control_out == (control ? control : r.control_out),
           "no FP exception flag raised, control word kept, for 0x%016llX under 0x%04X",
           static_cast<unsigned long long>(c.bits), control);
  }
  host.control_word = 0;
  // Through the host's own path: the store refreshes source, update calls back.
  for (double psi : {-20.0, 0.0, 60.0, 130.0}) {
    host.set_variable(LubePressure, psi * 163.84);
    b.routine(Routine::Update);
    expect(b.readings.size() == 1 && b.readings[0].call.st0_double() == psi * 163.84,
           "update shows %g PSI as %g", psi, psi * 163.84);
  }
  for (const std::string& p : host.problems) expect(false, "calling convention: %s", p.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  Host host;
  host.flags_are_faults = true;  // our gauges leave no exception flag raised
  Gauge* const loaded = loaded_gauge(host, argc == 2 ? argv[1] : nullptr);
  if (!loaded) return finish();
  Gauge& gauge = *loaded;
  records(gauge);
  callback_returns_value(gauge);
  return finish();
}
