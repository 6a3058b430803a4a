// What the gauges cost, printed in one run (a command, not a test):
//   - one evaluation of each callback through the bench, next to the bare
//     maths that evaluation must do, measured in the same run, as a ratio;
//   - frames per second the bench draws for each gauge, and for a whole
//     panel window (every gauge updated and composed, the window put
//     together; no file written): the example panel and the fixture panel;
//   - each module's file size against its budget, what takes its bytes,
//     and what it imports.
//
//   benchmark Sumpmeter1.dll vaneo2.gau [SECONDS]
// (SECONDS: how long each figure is timed for, 0.3 by default; less is a
// rougher figure, sooner)
// (the two panels and their gauges folders are where the build put them)
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/core/core.h"
#include "bench/draw/picture.h"
#include "bench/panel/panel.h"
#include "tests/loaded_gauge.h"

namespace {

double now() {
  LARGE_INTEGER t, f;
  QueryPerformanceCounter(&t);
  QueryPerformanceFrequency(&f);
  return double(t.QuadPart) / double(f.QuadPart);
}

// Nanoseconds per call of f, over enough calls to take at least
// `figure_seconds`, after a few untimed ones (the first frame sets up fonts
// and caches).
double figure_seconds = 0.3;
template <class F>
double per_call(F&& f) {
  for (long i = 0; i < 3; ++i) f(i);
  long n = 1;
  for (;;) {
    const double t0 = now();
    for (long i = 0; i < n; ++i) f(i);
    const double t = now() - t0;
    if (t > figure_seconds) return t / n * 1e9;
    n *= 4;
  }
}

volatile double sink;

// The bare maths of one evaluation, x87 as in the modules: the cosines of
// two latitudes and a square root; the dot adds the heading's sine and cosine.
__attribute__((noinline, optimize("no-fast-math"))) double distance_maths(double a, double b) {
  return std::sqrt(std::cos(a) + std::cos(b) + 2.0);
}
__attribute__((noinline)) double dot_maths(double a, double b, double t) {
  return distance_maths(a, b) + std::sin(t) * std::cos(t);
}

// Size against its budget, the sections that take it, and what it imports:
// a module that imports no allocator cannot take memory from a heap.
void module_size(const PeFile& pe, const char* path, unsigned budget) {
  std::printf("  %-28s %7u bytes (budget %u):", path, unsigned(pe.bytes.size()), budget);
  for (const PeSection& s : pe.sections) std::printf(" %s %u", s.name.c_str(), s.raw_size);
  std::printf("\n    imports:");
  if (pe.imports.empty()) std::printf(" nothing");
  for (const PeImport& imp : pe.imports)
    for (const std::string& f : imp.functions) std::printf(" %s!%s", imp.dll.c_str(), f.c_str());
  std::printf("\n");
}

// A service table that only does what the dot needs, without the bench's
// recording: what the callbacks cost in a host whose read_variable is cheap.
double store[256];
uint32_t HOST_CALL plain_read_variable(ModuleVariable* v) {
  std::memcpy(&v->value, &store[v->token & 255], 8);
  return 0;
}

// Frames per second of one panel window; its own host, so before or after
// the gauges' one.
struct PanelRate {
  std::string what;
  double per_second = 0;
};
PanelRate panel_rate(const char* cfg, const char* gauges) {
  panel::Panel p;
  std::string fatal;
  if (!p.open(cfg, std::nullopt, gauges, fatal)) return {"error: " + fatal};
  p.load();
  for (const std::string& e : p.errors()) std::printf("error: %s\n", e.c_str());
  const Image first = p.frame();
  const double frame = per_call([&](long i) {
    p.host.set_variable(LubePressure, (i % 32) * 18022 / 31.0);
    sink = p.frame().pixels[0];
  });
  char what[160];
  std::snprintf(what, sizeof what, "%s (%zu gauges, %d x %d)", cfg, p.slots.size(), first.width, first.height);
  return {what, 1e9 / frame};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4) figure_seconds = std::atof(argv[3]);
  if ((argc != 3 && argc != 4) || !(figure_seconds > 0))
    return std::printf("usage: benchmark OIL_MODULE HOMING_MODULE [SECONDS]\n"), 2;
  const PanelRate panels[] = {panel_rate(EXAMPLE_PANEL, EXAMPLE_GAUGES), panel_rate(FIXTURE_PANEL, FIXTURE_GAUGES)};
  // One host for both modules, as in a panel.
  Host host;
  Gauge* const oil_loaded = loaded_gauge(host, argv[1]);
  if (!oil_loaded) return 2;
  Gauge& oil = *oil_loaded;
  auto* needle = reinterpret_cast<NeedleElement*>(oil.header->elements[0]->following_elements[0]);
  const uint32_t needle_arg = uint32_t(reinterpret_cast<uintptr_t>(&needle->source));

  const double a = 0.5, b = 0.7;
  const double bare_distance = per_call([&](long i) { sink = distance_maths(a + i * 1e-9, b); });
  const double bare_dot = per_call([&](long i) { sink = dot_maths(a + i * 1e-9, b, 0.3 + i * 1e-9); });
  const double bare_call = per_call([&](long i) {
    needle->source.value = double(i);
    host.call(oil.module, "needle", reinterpret_cast<void*>(needle->callback), &needle_arg, 4, 4);
  });

  Gauge* const homing_loaded = loaded_gauge(host, argv[2]);
  if (!homing_loaded) return 2;
  Gauge& homing = *homing_loaded;
  host.set_variable(Latitude, 111131);
  homing.click(31, 31);
  host.set_variable(Latitude, 5000);
  host.set_variable(Longitude, 1e11);
  host.set_variable(Heading, 30);
  homing.routine(Routine::Update);
  auto* readout = reinterpret_cast<StringElement*>(homing.header->elements[0]->following_elements[0]);
  auto* dot = reinterpret_cast<SliderElement*>(readout->header.following_elements[0]);
  const uint32_t dot_arg = uint32_t(reinterpret_cast<uintptr_t>(&dot->axis_x.source));
  const uint32_t text_arg[2] = {0, 0};
  readout->sources[0].value = 5000, readout->sources[1].value = 1e11;
  const double dot_x = per_call([&](long) {
    host.call(homing.module, "dot x", reinterpret_cast<void*>(dot->axis_x.callback), &dot_arg, 4, 4);
    host.calls.clear();
  });
  const double dot_y = per_call([&](long) {
    host.call(homing.module, "dot y", reinterpret_cast<void*>(dot->axis_y.callback), &dot_arg, 4, 4);
    host.calls.clear();
  });
  static void* plain_table[64];
  std::memcpy(plain_table, host.table, sizeof plain_table);
  std::memcpy(store, host.variables, sizeof store);
  reinterpret_cast<PanelServices*>(plain_table)->read_variable = plain_read_variable;
  homing.module.import_table->services = reinterpret_cast<PanelServices*>(plain_table);
  const double plain_dot_x = per_call([&](long) {
    host.call(homing.module, "dot x", reinterpret_cast<void*>(dot->axis_x.callback), &dot_arg, 4, 4);
  });
  homing.module.import_table->services = host.table;
  const double text = per_call([&](long) {
    host.call(homing.module, "readout", reinterpret_cast<void*>(readout->callback), text_arg, 8, 8);
  });
  readout->sources[0].value = 111131 - 5 * 1852.17592592593;  // 5 miles: "%1.1f"
  const double text_decimal = per_call([&](long) {
    host.call(homing.module, "readout", reinterpret_cast<void*>(readout->callback), text_arg, 8, 8);
  });
  const double empty_call = per_call([&](long) {
    host.call(homing.module, "module_init", reinterpret_cast<void*>(homing.module.linkage->module_init), nullptr,
              0, 0, Returns::Nothing);
  });

  std::printf("cost of one evaluation, through the bench (ns), against its bare maths:\n");
  std::printf("  %-22s %9.1f   bare call into a module  %9.1f\n", "oil_needle_callback", bare_call, empty_call);
  std::printf("  %-22s %9.1f   2 cos + sqrt             %9.1f   ratio %.2f\n", "distance_readout", text,
              bare_distance, text / bare_distance);
  std::printf("  %-22s %9.1f   (5.0 miles, one decimal)  %9.1f   ratio %.2f\n", "distance_readout",
              text_decimal, bare_distance, text_decimal / bare_distance);
  std::printf("  %-22s %9.1f   2 cos + sqrt + sin, cos  %9.1f   ratio %.2f\n", "dot_x_position", dot_x,
              bare_dot, dot_x / bare_dot);
  std::printf("  %-22s %9.1f   2 cos + sqrt + sin, cos  %9.1f   ratio %.2f\n", "dot_y_position", dot_y,
              bare_dot, dot_y / bare_dot);
  std::printf("  %-22s %9.1f   with a read_variable that only copies     ratio %.2f\n", "dot_x_position",
              plain_dot_x, plain_dot_x / bare_dot);
  std::printf("  (the calls through the bench include its own checked call, %.1f ns for an empty routine)\n",
              empty_call);

  const double homing_frame = per_call([&](long) {
    homing.routine(Routine::Update);
    host.calls.clear();
    Image frame = compose(homing);
    sink = frame.pixels[0];
  });
  // The needle's cost depends on its angle: every frame a new pressure,
  // 0 to 110 PSI in 32 steps.
  const double oil_frame = per_call([&](long i) {
    host.set_variable(LubePressure, (i % 32) * 18022 / 31.0);
    oil.routine(Routine::Update);
    host.calls.clear();
    Image frame = compose(oil);
    sink = frame.pixels[0];
  });
  std::printf("frames per second drawn by the bench, after a warm-up:\n  Sumpmeter1 %.0f\n  vaneo2     %.0f\n",
              1e9 / oil_frame, 1e9 / homing_frame);
  for (const PanelRate& r : panels) std::printf("  panel %s %.0f\n", r.what.c_str(), r.per_second);
  std::printf("module sizes:\n");
  module_size(oil.module.pe, argv[1], 20480);
  module_size(homing.module.pe, argv[2], 16384);
  return 0;
}
