// The homing gauge through the bench on the built module: its records, the
// click, the worked navigation cases, the mended faults, the version
// resource, and the module against a strict IEEE computation of the same
// steps on many random and boundary inputs.
//
//   homing_test vaneo2.gau [random cases]
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <bit>
#include <random>
#include <vector>
#include <string>

#include "bench/battery/fpu_states.h"
#include "bench/core/core.h"
#include "tests/check.h"
#include "tests/loaded_gauge.h"
#include "tests/record_check.h"
#include "tests/homing_reference.h"

namespace {

constexpr double kTurn = 281474976710656.0;  // 2^48 host longitude units
constexpr double kMinute = 60 * 30.8695987654321;  // host latitude units per minute of arc
double degrees_east(double d) { return d / 360.0 * kTurn; }
constexpr float kBelow1000 = 999.99993896484375f;  // the largest float below 1000
constexpr float kBelow60 = 59.999996185302734375f;   // the largest float below 60

// The gauge under test and the reference beside it.
struct Homing {
  explicit Homing(::Gauge& gauge) : b(gauge), host(gauge.host) {}
  ::Gauge& b;
  Host& host;
  reference::State ref;
  std::string text;
  double x = 0, y = 0;
  uint32_t flags = 0;

  void click(double lat, double lon) {
    host.set_variable(Latitude, lat);
    host.set_variable(Longitude, lon);
    b.click(31, 31);
    reference::click(ref, lat, lon);
  }
  void home_at(double lat, double lon) {  // homing on, home stored here
    click(lat, lon);
    if (!ref.active) click(lat, lon);
  }
  void evaluate(double lat, double lon, double heading) {
    host.set_variable(Latitude, lat);
    host.set_variable(Longitude, lon);
    host.set_variable(Heading, heading);
    b.routine(Routine::Update);
    for (const Reading& r : b.readings) {
      if (r.element->element_type == String) text = r.text;
      if (r.axis == 0) x = r.call.st0_double(), flags = r.element->image_flags;
      if (r.axis == 1) y = r.call.st0_double();
      expect(!r.overflow, "the readout stays inside its buffer");
    }
    reference::readout(ref, lat, lon);
  }
};

void records(::Gauge& b) {
  GaugeHeader* h = b.header;
  expect(std::strcmp(h->name, "vaneo2") == 0, "the gauge is named vaneo2");
  expect(h->host_param_1 == 100, "host_param_1 is 100");
  expect(b.module.linkage->module_init != b.module.linkage->module_deinit,
         "module_init and module_deinit are separate routines");
  auto* face = reinterpret_cast<StaticImageElement*>(h->elements[0]);
  ElementHeader** face_over = face->header.following_elements;
  auto* readout = reinterpret_cast<StringElement*>(face_over[0]);
  ElementHeader** readout_over = readout->header.following_elements;
  auto* dot = reinterpret_cast<SliderElement*>(readout_over[0]);
  expect(face_over[1] == nullptr && readout_over[1] == nullptr, "each list holds one element");
  expect(dot->header.image_flags == 0x7, "before the first evaluation the dot is not hidden (0x7)");

  record_words("face", face, sizeof *face,
               {{0, StaticImage}, {4, 4096}, {32, addr(h)}, {40, addr(face_over)}, {48, 0x5},
                {60, addr(face->host_image)}});
  expect(face->host_image != nullptr, "install filled host_image");
  const char font[32] = "Courier New Bold";
  uint32_t font_words[8];
  std::memcpy(font_words, font, 32);
  record_words("readout", readout, sizeof *readout,
               {{0, String}, {4, 0xFFFFFFFF}, {8, 14}, {12, 20}, {32, addr(h)},
                {40, addr(readout_over)}, {48, 0x6}, {60, Latitude}, {88, Longitude},
                {116, Auxiliary}, {72, word_at(readout, 72)}, {76, word_at(readout, 76)},
                {100, word_at(readout, 100)}, {104, word_at(readout, 104)},
                {128, word_at(readout, 128)}, {132, word_at(readout, 132)},  // host values
                {180, addr(reinterpret_cast<void*>(readout->callback))}, {184, addr(readout->text)},
                {192, 35}, {196, 27}, {208, 0x00FFFFFF}, {212, 0x00312121}, {216, 0x005C5C5C},
                {248, font_words[0]}, {252, font_words[1]}, {256, font_words[2]},
                {260, font_words[3]}, {264, font_words[4]}, {268, font_words[5]},
                {272, font_words[6]}, {276, font_words[7]}, {280, 400}, {284, 1}, {288, 0x25},
                {292, 3}});
  const uint64_t one = 0x3FF0000000000000ull, minus_one = 0xBFF0000000000000ull;
  record_words("dot", dot, sizeof *dot,
               {{0, Slider}, {4, 8192}, {8, 29}, {12, 29}, {32, addr(h)}, {48, 0x7},
                {88, addr(reinterpret_cast<void*>(dot->axis_x.callback))},
                {92, uint32_t(one)}, {96, uint32_t(one >> 32)},
                {132, addr(reinterpret_cast<void*>(dot->axis_y.callback))},
                {136, uint32_t(minus_one)}, {140, uint32_t(minus_one >> 32)}});

  // Six mouse records, 264 bytes, one handler.
  MouseArea* m = b.mouse_list;
  if (!expect(m != nullptr, "install registered the mouse list")) return;
  const uint32_t handler = addr(reinterpret_cast<void*>(m[2].handler));
  expect(b.module.in_module(reinterpret_cast<void*>(m[2].handler), 1), "the click handler is the module's");
  record_words("mouse 1 Parent", &m[0], 44, {{0, Parent}, {20, 0xFFFFFFFF}});
  record_words("mouse 2 Parent", &m[1], 44, {{0, Parent}, {12, 63}, {16, 63}, {20, 0xFFFFFFFF}});
  record_words("mouse 3 Child", &m[2], 44,
               {{0, Child}, {12, 63}, {16, 63}, {20, 5}, {28, 0x20000000}, {36, handler}});
  record_words("mouse 4 ParentEnd", &m[3], 44, {{0, ParentEnd}, {20, 0xFFFFFFFF}});
  record_words("mouse 5 ParentEnd", &m[4], 44, {{0, ParentEnd}, {20, 0xFFFFFFFF}});
  record_words("mouse 6 ListEnd", &m[5], 44, {{0, ListEnd}, {20, 0xFFFFFFFF}});
}

// Clicks, the Hidden bit, and the services each routine calls, in order.
void clicks_and_hidden(Homing& g) {
  Host& b = g.host;
  auto tokens = [&](size_t from) {
    std::string s;
    for (size_t i = from; i < b.calls.size(); ++i) {
      const ServiceCall& c = b.calls[i];
      if (c.offset == 0xA0)
        s += std::to_string(reinterpret_cast<ModuleVariable*>(uintptr_t(c.args[0]))->token) + " ";
      else
        s += std::string(service_name(c.offset)) + "(" + std::to_string(c.args[0]) + "," +
             std::to_string(c.args[1]) + ") ";
    }
    return s;
  };
  // Hidden is set on every update while homing is off, not toggled.
  for (int update = 1; update <= 3; ++update) {
    g.evaluate(0, 0, 0);
    expect(g.flags == 0x40000007 && g.text == "OFF",
           "homing off, update %d: dot hidden (0x%X, expected 0x40000007), \"%s\"", update, g.flags,
           g.text.c_str());
  }
  b.calls.clear();
  g.click(111131, 0);
  expect(tokens(0) == "71 72 trigger_event(65536,0) ", "a click reads latitude, longitude, then "
         "sends trigger_event(65536, 0): %s", tokens(0).c_str());
  b.calls.clear();
  g.evaluate(0, 0, 0);
  expect(tokens(1) == "71 72 86 71 72 86 ", "an update: each dot callback reads latitude, "
         "longitude, heading; the readout reads nothing: %s", tokens(1).c_str());
  expect(g.flags == 0x7 && g.text == " 60", "homing on: 0x7 and \" 60\" (%s)", g.text.c_str());
  g.evaluate(0, 0, 0);
  expect(g.flags == 0x7, "homing on, a second update: still 0x7 (0x%X)", g.flags);
  b.calls.clear();
  g.click(0, 0);  // off, and the home point is now here
  g.evaluate(0, 0, 0);
  expect(g.flags == 0x40000007 && g.text == "OFF", "a second click turns homing off");
  g.click(0, 0);  // on again, home here
  size_t events = 0;
  for (const ServiceCall& c : b.calls)
    events += c.offset == 0x90 && c.args[0] == 65536 && c.args[1] == 0;
  expect(events == 2, "every click sends trigger_event(65536, 0), the one that turns homing off too");
  g.evaluate(111131, 0, 0);  // 1 deg north of the new home
  expect(g.flags == 0x7 && g.text == " 60" && std::fabs(g.y + 24.5) < 2e-6,
         "a third click turns it on at that click's position (home now behind)");
}

void worked_cases(Homing& g) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    double home_lat, home_lon, lat, lon, heading;
    const char* text;
    double x, y;  // nan: not checked
  } cases[] = {
      {"1 deg north, heading 0", 111131, 0, 0, 0, 0, " 60", 0, 24.5},
      {"1 deg north, heading 90", 111131, 0, 0, 0, 90, " 60", -24.5, 0},
      {"1 deg north, heading 180", 111131, 0, 0, 0, 180, " 60", 0, -24.5},
      {"1 deg north, heading 45", 111131, 0, 0, 0, 45, " 60", -17.32, 17.32},
      {"exactly 1 deg truncates", 111130.56, 0, 0, 0, 0, " 59", nan, nan},
      {"60 north, 0.95 deg east", 6667833, degrees_east(10), 6667833, degrees_east(9.05), 90,
       " 28", 0, 24.5},
      {"prime meridian, home west", 0, degrees_east(359.9), 0, degrees_east(0.125), 90, " 13", 0,
       -24.5},
      {"prime meridian, home east", 0, degrees_east(0.1), 0, degrees_east(359.875), 270, " 13",
       nan, -24.5},
      {"across 180 deg", 0, degrees_east(179.9), 0, degrees_east(180.125), 270, " 13", nan, 24.5},
      {"20 deg north is clamped", 20 * 111130.56, 0, 0, 0, 0, "999", 0, 24.5},
      {"10.0001 minutes", 0, 0, -10.0001 * kMinute, 0, 0, " 10", nan, nan},
      // Boundaries exactly at the value; each case follows a different text,
      // so a branch that writes nothing shows.
      {"the float nearest 9.95", 0, 0, -double(9.95f) * kMinute, 0, 0, "9.9", nan, nan},
      {"exactly 10", 0, 0, -10 * kMinute, 0, 0, " 10", nan, nan},
      {"R rounds to 1000 as a float", 0, 0, -double(kBelow1000) * kMinute, degrees_east(0.3 / 60),
       0, "999", nan, nan},
      {"the float nearest 9.95 again", 0, 0, -double(9.95f) * kMinute, 0, 0, "9.9", nan, nan},
      {"9.94 minutes", 0, 0, -9.94 * kMinute, 0, 0, "9.9", nan, nan},
      {"9.97 minutes keeps the text", 0, 0, -9.97 * kMinute, 0, 0, "9.9", nan, nan},
      {"zero distance", 0, 0, 0, 0, 0, "0.0", 0, 24.5},
      // R is not a float; D, its single rounding, decides the branch and the
      // text. Each sits just past a value where the two part.
      {"R just under 60, a float of 60", 0, 0, -double(kBelow60) * kMinute,
       degrees_east(0.0155 / 60), 0, " 60", nan, nan},
      {"R just above 9.95, a float below it", 0, 0, -double(9.95f) * kMinute,
       degrees_east(0.002 / 60), 0, "9.9", nan, nan},
      {"R just above 0.25, a float of 0.25 (ties to even)", 0, 0, -0.25 * kMinute,
       degrees_east(1e-6 / 60), 0, "0.2", nan, nan},
      // The longitude difference exactly -180 degrees is not wrapped: home
      // stays to the west (left of a nose pointing north).
      {"exactly half a turn east of home", 0, 0, 0, kTurn / 2, 0, "999", -24.5, 0},
      // A home on the prime meridian is not brought round by a full turn,
      // which would round the east offset 0.250000089 to 0.25.
      {"home on the prime meridian, a quarter mile west", 0, 0, 0,
       degrees_east(0.2500001 / 60), 0, "0.3", nan, nan},
      {"89 north, 90 deg east", 9890620, 0, 9890620, degrees_east(90), 0, " 94", -24.5, nan},
  };
  // The cases really sit on their boundaries (the strict computation says so).
  reference::State at_zero;
  const double r_9_95 = reference::offset(at_zero, -double(9.95f) * kMinute, 0).r;
  const double r_1000 = reference::offset(at_zero, -double(kBelow1000) * kMinute,
                                          degrees_east(0.3 / 60)).r;
  expect(r_9_95 == double(9.95f) && r_9_95 < 9.95, "D is the float nearest 9.95, below 9.95");
  expect(r_1000 > kBelow1000 && r_1000 < 1000 && float(r_1000) == 1000.0f,
         "R %.17g lies between the largest float below 1000 and 1000, and rounds to 1000", r_1000);
  const double r_60 = reference::offset(at_zero, -double(kBelow60) * kMinute,
                                        degrees_east(0.0155 / 60)).r;
  expect(r_60 < 60 && float(r_60) == 60.0f, "R %.17g is below 60 and rounds to 60", r_60);
  const double r_9_95_above = reference::offset(at_zero, -double(9.95f) * kMinute,
                                                degrees_east(0.002 / 60)).r;
  expect(r_9_95_above > 9.95 && double(float(r_9_95_above)) < 9.95,
         "R %.17g is above 9.95 and rounds below it", r_9_95_above);
  const double r_tie = reference::offset(at_zero, -0.25 * kMinute, degrees_east(1e-6 / 60)).r;
  expect(r_tie > 0.25 && float(r_tie) == 0.25f, "R %.17g is above 0.25 and rounds to it", r_tie);
  expect(reference::offset(at_zero, 0, kTurn / 2).e == -10800,
         "half a turn east of home is a longitude difference of exactly -10800 minutes");
  for (const Case& c : cases) {
    g.home_at(c.home_lat, c.home_lon);
    // A text the gauge must write goes into a buffer with no zero in it, so
    // a missing terminator shows.
    if (c.text != g.text) std::memset(g.b.text_buffers[0], 0xA5, 4);
    g.evaluate(c.lat, c.lon, c.heading);
    expect(g.ref.text == c.text, "%s: the strict computation gives \"%s\"", c.what,
           g.ref.text.c_str());
    // Zero within 1e-6; 24.5 within the single rounding of the scale S;
    // 17.32 to its two decimals.
    auto tolerance = [](double v) { return v == 0 ? 1e-6 : std::fabs(v) == 24.5 ? 2e-6 : 0.005; };
    expect(g.text == c.text, "%s: readout \"%s\", expected \"%s\"", c.what, g.text.c_str(), c.text);
    expect(std::isnan(c.x) || std::fabs(g.x - c.x) <= tolerance(c.x), "%s: X %.9g, expected %g",
           c.what, g.x, c.x);
    expect(std::isnan(c.y) || std::fabs(g.y - c.y) <= tolerance(c.y), "%s: Y %.9g, expected %g",
           c.what, g.y, c.y);
  }
}

// Host values that are not numbers, or no direction at all: the text stays
// three characters and the dot finite, straight ahead.
void mended_faults(Homing& g) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    double lat, lon, heading;
    const char* text;
    double x, y;
  } cases[] = {
      {"NaN latitude", nan, 0, 0, "---", 0, 24.5},
      {"NaN longitude", 0, nan, 0, "---", 0, 24.5},
      {"infinite latitude", inf, 0, 0, "---", 0, 24.5},  // its cosine is not a number
      {"NaN heading", 111131, 0, nan, " 60", 0, 24.5},
      {"infinite heading", 111131, 0, -inf, " 60", 0, 24.5},
      {"standing on home", 0, 0, 33, "0.0", 0, 24.5},
  };
  for (const Case& c : cases) {
    g.home_at(0, 0);
    g.evaluate(c.lat, c.lon, c.heading);
    expect(g.text == c.text, "%s: readout \"%s\", expected \"%s\"", c.what, g.text.c_str(), c.text);
    expect(g.x == c.x && g.y == c.y, "%s: dot at (%g, %g), expected (%g, %g)", c.what, g.x, g.y,
           c.x, c.y);
  }
  // A home point stored from a NaN or huge position gives defined numbers.
  g.home_at(nan, 1e300);
  g.evaluate(0, 0, 0);
  expect(std::isfinite(g.x) && std::isfinite(g.y) && g.text.size() == 3,
         "a home stored from NaN and 1e300 still gives a finite dot and a 3-character text");
}

// Homing off: "OFF" whatever the position, and the click that turned it
// off stored its own position, which the hidden dot goes on following.
void homing_off(Homing& g) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  g.home_at(-111131, 0);            // on, home 1 degree south
  g.click(111131, 0);               // off, home now 1 degree north
  expect(!g.ref.active, "the second click turned homing off");
  for (double lat : {nan, inf, -inf, 0.0}) {
    g.evaluate(lat, 0, 0);
    expect(g.text == "OFF", "homing off at latitude %g: \"%s\", expected \"OFF\"", lat,
           g.text.c_str());
  }
  g.evaluate(0, 0, 0);
  expect(g.flags == 0x40000007 && std::fabs(g.x) < 1e-6 && std::fabs(g.y - 24.5) < 2e-6,
         "while hidden, the dot points at the point stored by the click that turned homing off "
         "(%g, %g)", g.x, g.y);
  g.evaluate(nan, inf, 0);
  expect(g.text == "OFF", "homing off with NaN and infinite position: \"%s\"", g.text.c_str());
}

// The latitude cosine uses 0.01745329252 as written, not pi/180: at this
// latitude the two round the present cosine to neighbouring floats, which
// moves the dot by about 1e-6 pixels.
void cosine_constant(Homing& g) {
  const double lat = 2707.831298828125 * kMinute;  // 45.13 degrees north, in minutes: a float
  g.home_at(0, 0);
  g.evaluate(lat, degrees_east(90), 0);
  const double x = -21.11918176523128, y = -12.418945304777433;  // with 0.01745329252
  expect(std::fabs(g.x - x) < 1e-9 && std::fabs(g.y - y) < 1e-9,
         "dot at (%.15g, %.15g), expected (%.15g, %.15g); pi/180 gives (-21.1191810487, "
         "-12.4189435666)", g.x, g.y, x, y);
}

// Sine and cosine arguments of 2^63 and more, which fsin and fcos do not
// take: reduced against 2 pi first, giving the numbers the gauge has always
// given (the literals are its results, bit for bit, and the strict
// computation's).
void huge_arguments(Homing& g) {
  const struct {
    double lat, lon, heading;
    const char* text;
    double x, y;
  } cases[] = {
      {0, 0, 1e30, " 60", -22.068268068794563, -10.641501266934171},
      {0, 0, 6e20, " 60", -23.516770286427427, 6.8710639689747728},
      // Remainders below zero: fprem (toward zero) would differ in the last bits.
      {0, 0, 8e20, " 60", 15.179145473564159, -19.231316841618412},
      {0, 0, 9e20, " 60", 22.938079966776584, 8.6078157629041971},
      {0, 0, -5.3e20, " 60", 6.2217623592163322, -23.696828435800814},
      {1e35, 7e13, 0, "999", -2.0145998770599364e-27, -24.500000411442603},  // present latitude
      {-3e33, 1e12, 77, "999", -23.872066982265096, 5.5113011843868529},
  };
  for (const auto& c : cases) {
    g.home_at(111131, 0);
    g.evaluate(c.lat, c.lon, c.heading);
    double rx, ry;
    reference::dot(g.ref, c.lat, c.lon, c.heading, rx, ry);
    expect(g.ref.text == c.text && rx == c.x && ry == c.y,
           "heading %g: the strict computation gives \"%s\" (%.17g, %.17g)", c.heading,
           g.ref.text.c_str(), rx, ry);
    expect(g.text == c.text && g.x == c.x && g.y == c.y,
           "latitude %g, longitude %g, heading %g: \"%s\" (%.17g, %.17g), expected \"%s\" "
           "(%.17g, %.17g)", c.lat, c.lon, c.heading, g.text.c_str(), g.x, g.y, c.text, c.x, c.y);
  }
}

// The readout hands back its argument bit for bit, whatever it is: the
// host's value is never loaded as a double, so nothing traps either.
void readout_result(::Gauge& b) {
  auto* readout = reinterpret_cast<StringElement*>(b.header->elements[0]->following_elements[0]);
  const struct {
    uint64_t bits;
    const char* what;
  } cases[] = {{0x3FF8000000000000, "1.5"},
               {0x8000000000000000, "-0"},
               {0x000FFFFFFFFFFFFF, "the largest subnormal"},
               {0x0000000000000001, "the smallest subnormal"},
               {0xFFF0000000000000, "-infinity"},
               {0x7FF8000000000123, "a quiet NaN with a payload"},
               {0x7FF0000000000001, "a signalling NaN"}};
  for (uint16_t control : {0, 0x0372}) {
    b.host.control_word = control;
    for (const auto& c : cases) {
      const uint32_t args[2] = {uint32_t(c.bits), uint32_t(c.bits >> 32)};
      const BenchCall call = b.host.call(b.module, "distance_readout",
                                         reinterpret_cast<void*>(readout->callback), args, 8, 8);
      expect(call.st0_is(c.bits), "the readout given %s (0x%016llX) under control word 0x%04X "
             "hands it back unchanged", c.what, static_cast<unsigned long long>(c.bits), control);
    }
  }
  b.host.control_word = 0;
}

// A host may hand over a new table from inside read_variable: the reads
// that follow, in the same callback, go through the new table.
void* second_table[64];
int second_table_reads = 0;
ReadVariableService first_read = nullptr;
uint32_t HOST_CALL read_through_second(ModuleVariable* v) {
  ++second_table_reads;
  return first_read(v);
}
ImportTable* swapping_module = nullptr;  // whose table read_then_swap replaces
uint32_t HOST_CALL read_then_swap(ModuleVariable* v) {
  swapping_module->services = reinterpret_cast<PanelServices*>(second_table);
  return first_read(v);
}
void table_swapped_in_a_read(::Gauge& b) {
  Host& host = b.host;
  std::memcpy(second_table, host.table, sizeof second_table);
  first_read = host.table->read_variable;
  reinterpret_cast<PanelServices*>(second_table)->read_variable = read_through_second;
  host.table->read_variable = read_then_swap;
  swapping_module = b.module.import_table;
  host.calls.clear();
  b.evaluate();
  expect(host.calls.size() == 6 && second_table_reads == 5,
         "after the first read swaps the table, the other 5 of the update's 6 reads go through "
         "the new one (%d did, of %d)", second_table_reads, int(host.calls.size()));
  host.table->read_variable = first_read;
  b.module.import_table->services = host.table;
}

struct Input {
  double home_lat, home_lon, lat, lon, heading;
};

// Random positions over the globe, and near home (distances around 10 and
// below), across the prime meridian, with any heading.
std::vector<Input> random_inputs(int count) {
  std::mt19937_64 rng(20261214);
  auto uniform = [&](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
  };
  const double max_lat = 90 * 111130.56;
  auto near_zero_lon = [&] { return uniform(0, 1) < 0.5 ? uniform(0, 1e10) : kTurn - uniform(1, 1e10); };
  std::vector<Input> out;
  for (int i = 0; i < count; ++i) {
    Input in{uniform(-max_lat, max_lat), uniform(0, kTurn), uniform(-max_lat, max_lat),
             uniform(0, kTurn), uniform(-720, 720)};
    switch (i % 4) {
      case 1: in.lat = in.home_lat + uniform(-15, 15) * kMinute, in.lon = in.home_lon; break;
      case 2:
        in.lat = in.home_lat + uniform(-1, 1) * kMinute;
        in.lon = std::fmod(in.home_lon + uniform(-2e9, 2e9) + kTurn, kTurn);
        break;
      case 3: in.home_lon = near_zero_lon(), in.lon = near_zero_lon(); break;
    }
    out.push_back(in);
  }
  return out;
}

// The module against the reference: the same texts, and offsets within 4
// units in the last place of 24.5.
void against_reference(Homing& g, const std::vector<Input>& inputs) {
  const double ulp = std::nextafter(24.5, 100.0) - 24.5;
  int text_mismatch = 0, offset_mismatch = 0, i = 0;
  for (const Input& in : inputs) {
    g.home_at(in.home_lat, in.home_lon);
    g.evaluate(in.lat, in.lon, in.heading);
    double rx, ry;
    reference::dot(g.ref, in.lat, in.lon, in.heading, rx, ry);
    if (g.text != g.ref.text && ++text_mismatch <= 5)
      expect(false, "case %d: readout \"%s\", reference \"%s\"", i, g.text.c_str(), g.ref.text.c_str());
    if ((std::fabs(g.x - rx) > 4 * ulp || std::fabs(g.y - ry) > 4 * ulp) && ++offset_mismatch <= 5)
      expect(false, "case %d: dot (%.17g, %.17g), reference (%.17g, %.17g)", i, g.x, g.y, rx, ry);
    ++i;
  }
  expect(text_mismatch == 0 && offset_mismatch == 0,
         "%d random cases: %d readouts and %d offsets differ from the strict computation",
         int(inputs.size()), text_mismatch, offset_mismatch);
}

// Whatever the host leaves in the x87 control word, the results are the
// same to the bit, no exception flag is left raised and the control word
// comes back unchanged (the bench checks each call).
void host_fpu_states(Homing& g, std::vector<Input> inputs) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (Input extra : {Input{111131, 0, 0, 0, 45}, Input{0, 0, 0, 0, 0}, Input{0, 0, nan, 0, 0},
                      Input{0, 0, inf, -inf, inf}, Input{nan, nan, 1, 1, nan},
                      Input{111130.56, 0, 0, 0, 0}, Input{0, 0, -9.97 * kMinute, 0, 0}})
    inputs.push_back(extra);
  auto run = [&](uint16_t control) {
    g.host.control_word = control;
    std::vector<std::string> results;
    for (const Input& in : inputs) {
      g.home_at(in.home_lat, in.home_lon);
      g.evaluate(in.lat, in.lon, in.heading);
      char line[96];
      std::snprintf(line, sizeof line, "%s %016llX %016llX", g.text.c_str(),
                    static_cast<unsigned long long>(std::bit_cast<uint64_t>(g.x)),
                    static_cast<unsigned long long>(std::bit_cast<uint64_t>(g.y)));
      results.push_back(line);
    }
    return results;
  };
  const std::vector<std::string> plain = run(0);
  for (const HostFpuState& st : kHostFpuStates) {
    const size_t problems = g.host.problems.size();
    const std::vector<std::string> got = run(st.control);
    size_t differ = 0;
    for (size_t i = 0; i < got.size(); ++i) differ += got[i] != plain[i];
    expect(differ == 0, "under %s (0x%04X): %u of %u results differ", st.name, st.control,
           unsigned(differ), unsigned(got.size()));
    expect(g.host.problems.size() == problems, "under %s: control word kept, no flag raised", st.name);
  }
  g.host.control_word = 0;
}

void version_resource(const char* path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
  std::string data(size, '\0');
  if (!expect(size && GetFileVersionInfoA(path, 0, size, data.data()), "the version resource reads"))
    return;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  expect(VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &len) && fixed,
         "the fixed part is there");
  if (fixed)
    expect(fixed->dwFileVersionMS == 0x10000 && fixed->dwFileVersionLS == 0 &&
               fixed->dwProductVersionMS == 0x10000 && fixed->dwProductVersionLS == 0 &&
               fixed->dwFileFlagsMask == 0x3F && fixed->dwFileFlags == 0 &&
               fixed->dwFileOS == 0x10004 && fixed->dwFileType == 1 && fixed->dwFileSubtype == 0,
           "version 1.0.0.0, flags 0x3F/0, OS 0x10004, type 1 (application), subtype 0");
  const struct {
    const char* name;
    const char* value;  // null: any
  } strings[] = {{"CompanyName", nullptr},
                 {"FileDescription", "Flight Simulator 98 Gauge"},
                 {"ProductName", "vaneo"}};
  for (const auto& s : strings) {
    char* value = nullptr;
    const std::string key = std::string("\\StringFileInfo\\040904b0\\") + s.name;
    const bool found = VerQueryValueA(data.data(), key.c_str(), reinterpret_cast<void**>(&value), &len);
    expect(found && value && (!s.value || std::strcmp(value, s.value) == 0), "%s is \"%s\"", s.name,
           s.value ? s.value : "(set)");
  }
  char* value = nullptr;
  expect(!VerQueryValueA(data.data(), "\\StringFileInfo\\040904b0\\FileVersion",
                         reinterpret_cast<void**>(&value), &len),
         "there is no FileVersion string");
  DWORD* translation = nullptr;
  expect(VerQueryValueA(data.data(), "\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translation), &len) &&
             len == 4 && *translation == 0x04B00409,
         "translation 0x0409 / 0x04B0");

  // In the raw resource: the three strings in this order and no others.
  const PeFile pe = read_pe(path);
  const PeResource* r = pe.find_resource(16, 1);
  const uint8_t* raw = r ? pe.at(r->rva, r->size) : nullptr;
  if (!expect(raw && r->language == 1033, "version resource 1, language 1033")) return;
  auto find = [&](const char* key) {
    std::u16string wide(key, key + std::strlen(key));
    const std::string bytes(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
    return std::string(reinterpret_cast<const char*>(raw), r->size).find(bytes);
  };
  const size_t company = find("CompanyName"), description = find("FileDescription"),
               product = find("ProductName");
  expect(company != std::string::npos && company < description && description < product &&
             product != std::string::npos,
         "the strings stand in the order CompanyName, FileDescription, ProductName");
  for (const char* absent : {"FileVersion", "ProductVersion", "LegalCopyright", "InternalName",
                             "OriginalFilename"})
    expect(find(absent) == std::string::npos, "no %s string", absent);
}

}  // namespace

int main(int argc, char** argv) {
  Host host;
  host.flags_are_faults = true;  // our gauges leave no exception flag raised
  ::Gauge* const loaded = loaded_gauge(host, argc >= 2 ? argv[1] : nullptr);
  if (!loaded) return finish();
  const int random_cases = argc >= 3 ? std::atoi(argv[2]) : 4000;
  ::Gauge& bench = *loaded;
  records(bench);
  Homing gauge(bench);
  clicks_and_hidden(gauge);
  worked_cases(gauge);
  mended_faults(gauge);
  homing_off(gauge);
  cosine_constant(gauge);
  huge_arguments(gauge);
  readout_result(bench);
  table_swapped_in_a_read(bench);
  against_reference(gauge, random_inputs(random_cases));
  host_fpu_states(gauge, random_inputs(random_cases / 4));
  version_resource(argv[1]);
  for (const std::string& p : host.problems) expect(false, "calling convention: %s", p.c_str());
  return finish();
}
