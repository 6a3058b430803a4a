#include "bench/battery/fuzz.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "bench/battery/fpu_states.h"
#include "bench/core/module.h"
#include "bench/core/variables.h"

std::string exact_number(const double& value) {
  if (signalling_nan(value)) return std::signbit(value) ? "-snan" : "snan";
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

FuzzResult fuzz(Gauge& b, const FuzzOptions& o) {
  Host& host = b.host;
  std::mt19937_64 rng(o.seed);
  FuzzResult out;
  // Clicks land in and around the gauge's background.
  int width = 64, height = 64;
  b.picture_size(width, height);
  // Values a random pattern seldom hits: NaNs quiet and signalling, the
  // infinities, zeros, the edges of the subnormals and of the range.
  static constexpr uint64_t kSpecial[] = {
      0x7FF8000000000000, 0xFFF8000000000000, 0x7FF0000000000001, 0xFFF4000000000000,
      0x7FF0000000000000, 0xFFF0000000000000, 0x0000000000000000, 0x8000000000000000,
      0x0000000000000001, 0x800FFFFFFFFFFFFF, 0x0010000000000000, 0x7FEFFFFFFFFFFFFF,
      0xFFEFFFFFFFFFFFFF, 0x43E0000000000000, 0xC3E0000000000000, 0x41E0000000000000};
  // As bits: a double returned through the x87 would lose a signalling
  // NaN's signal.
  auto any_value = [&](uint32_t token) -> uint64_t {
    if (rng() % 8 == 0) return kSpecial[rng() % std::size(kSpecial)];
    if (rng() & 1) return rng();
    const ValueRange range = variable_range(token);
    return std::bit_cast<uint64_t>(std::uniform_real_distribution<double>(range.low, range.high)(rng));
  };
  // A signalling NaN comes only under a state that masks "invalid".
  bool signalling = false;
  auto any_control = [&]() -> uint16_t {
    uint16_t control;
    do {
      const size_t pick = rng() % (std::size(kHostFpuStates) + 1);
      control = pick ? kHostFpuStates[pick - 1].control : 0;  // 0: the bench's own
    } while (signalling && !holds_signalling_nans(control));
    return control;
  };
  auto control_text = [](uint16_t control) {  // as bench dump takes it
    char text[16];
    std::snprintf(text, sizeof text, " fpu=0x%04X", control);
    return std::string(text);
  };
  // The gauge's own values, each once in turn (the variables taking turns,
  // so that each has its first values tried if time runs short), then at
  // random.
  struct Pinned {
    uint32_t token;
    double value;
  };
  std::vector<Pinned> own;
  for (size_t i = 0, added = 1; added; ++i) {
    added = 0;
    for (uint32_t token : o.tokens)
      if (auto it = o.own.find(token); it != o.own.end() && i < it->second.size())
        own.push_back({token, it->second[i]}), ++added;
  }
  size_t own_done = 0;
  Pinned beside{};
  auto pick_own = [&]() -> const Pinned* {
    if (own_done < own.size()) return &own[own_done++];
    if (own.empty() || rng() % 4) return nullptr;
    beside = own[rng() % own.size()];
    if (rng() & 1) {  // a hair beside it: from 1e-3 of it down to 1e-15
      const double scale = std::max(std::fabs(beside.value), 1.0) * std::pow(10.0, -double(3 + rng() % 13));
      beside.value += std::uniform_real_distribution<double>(-scale, scale)(rng);
    }
    return &beside;
  };
  // The variables driven: those given, and those read since.
  std::vector<uint32_t>& tokens = out.tokens;
  tokens = o.tokens;
  // Every evaluation and click of the load as steps, for a replay that
  // needs history: flat, the latest kept when they grow very many. Taken
  // whole before the first evaluation: the inputs row measures the
  // process's memory as the gauge runs, and the bench's own must not grow.
  constexpr size_t kMostHistoryArgs = size_t(1) << 16;
  std::vector<ReplayArg> history_args;
  std::vector<std::pair<size_t, bool>> history_steps;  // (where its args end, an update follows)
  history_args.reserve(kMostHistoryArgs + 64);
  history_steps.reserve(kMostHistoryArgs + 64);
  std::vector<ReplayArg> step;  // the one being made: its FPU word, then values, then a click
  auto end_step = [&](bool update) {
    if (history_args.size() + step.size() > kMostHistoryArgs) {
      const size_t drop = history_steps.size() / 2, args = history_steps[drop - 1].first;
      history_args.erase(history_args.begin(), history_args.begin() + long(args));
      history_steps.erase(history_steps.begin(), history_steps.begin() + long(drop));
      for (auto& st : history_steps) st.first -= args;
      out.history_cut = true;
    }
    history_args.insert(history_args.end(), step.begin(), step.end());
    history_steps.push_back({history_args.size(), update});
  };
  auto set_values = [&](const Pinned* pinned) {
    signalling = false;
    step.clear();
    step.push_back({.kind = ReplayArg::Fpu});
    std::string args;
    for (uint32_t token : tokens) {
      const uint64_t bits = pinned && pinned->token == token ? std::bit_cast<uint64_t>(pinned->value) : any_value(token);
      double v;
      std::memcpy(&v, &bits, 8);
      signalling |= signalling_nan(v);
      host.set_variable(token, v);
      args += " " + variable_label(token) + "=" + exact_number(v);
      step.push_back({.kind = ReplayArg::Value, .token = token, .bits = bits});
    }
    return args;
  };
  // In the step, a control word that unmasks "invalid" comes after the
  // values (a signalling NaN an earlier step set is gone by then), one
  // that masks it before them: so no host pair dump refuses is held.
  auto set_control = [&] {
    host.control_word = any_control();
    step.front().control = host.control_word;
    if (!holds_signalling_nans(host.control_word)) std::rotate(step.begin(), step.begin() + 1, step.end());
    return control_text(host.control_word);
  };
  // A variable read through the service in the calls logged so far, that
  // is not driven yet, is from now on.
  auto note_reads = [&] {
    for (const ServiceCall& c : host.calls) {
      auto* v = reinterpret_cast<ModuleVariable*>(uintptr_t(c.args[0]));
      if (c.offset != service::read_variable || !b.module.module_record(v, sizeof *v)) continue;
      const uint32_t token = v->token & 255;
      if (token && std::find(tokens.begin(), tokens.end(), token) == tokens.end()) {
        tokens.push_back(token);
        out.first_read[token] = out.cases;
      }
    }
  };
  // The latest clicks, each with the values it was made at: a replay takes
  // the last few (a gauge's state is mostly its latest click), and a long
  // run must not keep them all.
  constexpr size_t kReplayClicks = 4;
  std::vector<std::string> clicks;
  Replay click_steps;
  auto earlier_clicks = [&] {
    std::string all;
    for (const std::string& click : clicks) all += click;
    return all;
  };
  CallTimer timer;
  const DWORD start = GetTickCount();
  while ((!o.cases || out.cases < o.cases) &&
         (o.seconds <= 0 || GetTickCount() - start < DWORD(o.seconds * 1000)) &&
         (o.cases || o.seconds > 0)) {
    const size_t problems = host.problems.size();
    if (rng() % 8 == 0) {
      const std::string values = set_values(nullptr);
      const int x = int(rng() % uint64_t(width + 16)) - 8, y = int(rng() % uint64_t(height + 16)) - 8;
      const std::string click = values + set_control() + " click=" + std::to_string(x) + "," + std::to_string(y);
      if (o.trying) o.trying(earlier_clicks() + click);
      if (b.click(x, y)) {
        if (clicks.size() == kReplayClicks) clicks.erase(clicks.begin()), click_steps.erase(click_steps.begin());
        clicks.push_back(click);
        step.push_back({.kind = ReplayArg::Click, .x = int16_t(x), .y = int16_t(y)});
        click_steps.push_back({step, false});
        if (!out.failures) end_step(false);
      }
    }
    std::string values = set_values(pick_own());
    values += set_control();
    if (o.trying) o.trying(earlier_clicks() + values);
    if (!b.module.faulted) {
      // Timed for the cost row: every evaluation is a frame's callbacks.
      const uint64_t started = timer.start();
      b.evaluate();
      timer.stop(started);
    }
    note_reads();
    host.calls.clear();  // the log of service calls is not needed here
    ++out.cases;
    if (!out.failures) end_step(true);
    std::string wrong = host.problems.size() > problems ? host.problems[problems] : "";
    if (wrong.empty() && o.check) wrong = o.check(b, out.cases);
    if (wrong.empty()) continue;
    if (++out.failures == 1) {
      out.first = wrong;
      out.first_at = out.cases;
      // The clicks before, then the values of the failing evaluation.
      out.replay = earlier_clicks() + values;
      out.recent = click_steps;
      out.recent.push_back({step, true});
      for (size_t i = 0, from = 0; i < history_steps.size(); from = history_steps[i++].first)
        out.history.push_back({std::vector<ReplayArg>(history_args.begin() + long(from),
                                                      history_args.begin() + long(history_steps[i].first)),
                               history_steps[i].second});
      out.values = values;
    }
    if (b.module.faulted) break;
  }
  host.control_word = 0;
  out.timed = timer.done();
  out.own_tried = long(own_done);
  out.own_given = long(own.size());
  return out;
}
