/*
 * Runs a gauge's evaluations under the bench's own x87 control word and then under each state in
 * kHostFpuStates, and reports where a callback's 80-bit ST(0) or text differs. compare_fpu_states
 * draws one fixed set of frames, and its run lambda loads a fresh gauge through `fresh`, sets the
 * control word, feeds and evaluates each frame, and keeps one Result per reading. Each host run is
 * compared entry by entry against the plain run, so both must yield their readings in the same
 * order. A fault in any run stops all later runs.
 */
#include "bench/battery/fpu_states.h"

#include <cstdio>
#include <cstring>
#include <random>

#include "bench/battery/fuzz.h"
#include "bench/core/module.h"
#include "bench/core/variables.h"

namespace {

// One reading of one frame; `frame` indexes the frames table, so a difference can be reported with
// the values that produced it.
struct Result {
  std::string what;  // which callback
  uint8_t bits[10];  // ST(0) as it came back
  std::string text;
  int frame;
};

std::string callback_name(Gauge& b, const Reading& r) {
  const char* kind = r.axis == 0 ? "x callback" : r.axis == 1 ? "y callback"
                     : r.element->element_type == String ? "text callback" : "callback";
  return std::string("the ") + kind + " of " + b.element_label(r.element);
}

// The 10 bytes are read back as an x87 long double; the quoted text is added when there is one or
// when the callback is a text callback, so an empty text result still shows as "".
std::string shown(const Result& r) {
  long double v = 0;
  std::memcpy(&v, r.bits, 10);
  char text[64];
  std::snprintf(text, sizeof text, "%.21Lg", v);  // every bit of the 80
  return r.text.empty() && r.what.find("text") == std::string::npos ? text
                                                                     : std::string(text) + " \"" + r.text + "\"";
}

// Whether a double loaded under 24-bit precision comes out rounded.
bool loads_round() {
  // volatile keeps the compiler from folding the load; 1 + 2^-40 needs more than 24 mantissa bits,
  // so a load rounded under 0x007F loses the 2^-40 and compares unequal. The final fldcw restores
  // the saved control word.
  volatile double value = 1 + 0x1p-40;
  const uint16_t single_precision = 0x007F;
  uint16_t saved;
  long double loaded;
  asm volatile("fnstcw %0\n\tfldcw %2\n\tfldl %3\n\tfstpt %1\n\tfldcw %0"
               : "=m"(saved), "=m"(loaded) : "m"(single_precision), "m"(value));
  return loaded != static_cast<long double>(1 + 0x1p-40);
}

}  // namespace

FpuComparison compare_fpu_states(const std::function<Gauge&()>& fresh, const std::vector<uint32_t>& tokens, size_t most,
                                 const std::function<void(const std::string&)>& trying) {
  // The same frames for every state: values in the real ranges, half of
  // them close to the first frame's, where the gauge was clicked (twice in
  // a run, so that every run starts as the one before).
  constexpr int kFrames = 16;
  // A fixed seed gives every run, under every state, the same frames.
  std::mt19937_64 rng(1998);
  std::vector<std::vector<double>> frames(kFrames, std::vector<double>(tokens.size()));
  for (int f = 0; f < kFrames; ++f)
    for (size_t i = 0; i < tokens.size(); ++i) {
      const HostVariableInfo* v = variable_info(tokens[i]);
      const double low = v ? v->low : -1e6, high = v ? v->high : 1e6;
      // For every frame after the first, close_by is drawn whether or not it is used, so the
      // generator advances the same way whichever way the coin below falls.
      const double close_by = f ? frames[0][i] + (high - low) * 1e-4 * std::uniform_real_distribution<double>(-1, 1)(rng) : 0;
      frames[f][i] = f && (rng() & 1) ? close_by : std::uniform_real_distribution<double>(low, high)(rng);
    }
  bool faulted = false;  // a run met a fault: the latest load holds it, and no run follows
  auto run = [&](uint16_t control) {
    Gauge& b = fresh();
    const size_t problems = b.host.problems.size();
    MouseArea* area = nullptr;
    // The first child area with a mouse event and a handler is the one clicked at its centre on
    // frames 0 and 8.
    for (MouseArea* m : b.mouse_areas())
      if (!area && m->kind == Child && mouse_event_for(*m) && m->handler) area = m;
    std::vector<Result> results;
    b.host.control_word = control;
    for (int f = 0; f < kFrames && !b.module.faulted; ++f) {
      for (size_t i = 0; i < tokens.size(); ++i) b.host.set_variable(tokens[i], frames[f][i]);
      if (area && (f == 0 || f == kFrames / 2))
        b.click_area(area, area->x + area->width / 2, area->y + area->height / 2);
      if (trying) {
        std::string args;
        for (size_t i = 0; i < tokens.size(); ++i)
          args += " " + variable_label(tokens[i]) + "=" + exact_number(frames[f][i]);
        char state[16];
        std::snprintf(state, sizeof state, " fpu=0x%04X", control);
        trying(args + (control ? state : ""));
      }
      b.evaluate();
      b.host.calls.clear();
      for (const Reading& r : b.readings) {
        Result one{callback_name(b, r), {}, r.text, f};
        std::memcpy(one.bits, r.call.st0, 10);
        results.push_back(one);
      }
    }
    // Reset so that no later load inherits this state; a fault, or any problem added during this
    // run, ends the comparison.
    b.host.control_word = 0;
    faulted = b.module.faulted || b.host.problems.size() > problems;
    return results;
  };
  FpuComparison out;
  out.frames = kFrames;
  out.loads_round = loads_round();
  // The reference run; if it faults, no host state is run at all.
  const std::vector<Result> plain = run(0);
  for (const HostFpuState& state : kHostFpuStates) {
    if (faulted) break;
    const std::vector<Result> got = run(state.control);
    // When loads round, reduced-precision states still run, so that their faults are caught, but
    // only states with both precision bits (0x300) set are compared.
    if (out.loads_round && (state.control & 0x300) != 0x300) continue;  // faults only
    // Stops at `most` lines over all states, and compares only up to the shorter of the two result
    // lists.
    for (size_t i = 0; i < got.size() && i < plain.size() && out.differences.size() < most; ++i) {
      if (std::memcmp(got[i].bits, plain[i].bits, 10) == 0 && got[i].text == plain[i].text) continue;
      const int frame = got[i].frame;
      std::string at;
      for (size_t t = 0; t < tokens.size(); ++t)
        at += (t ? " " : "") + variable_label(tokens[t]) + "=" + exact_number(frames[frame][t]);
      char line[512];
      std::snprintf(line, sizeof line, "under %s (0x%04X): %s gave %s, not %s (at %s)", state.name,
                    state.control, got[i].what.c_str(), shown(got[i]).c_str(), shown(plain[i]).c_str(),
                    at.c_str());
      out.differences.push_back(line);
      break;  // one line a state
    }
  }
  return out;
}
