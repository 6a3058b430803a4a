// Replays as steps (replay.h).
#include "bench/battery/replay.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bench/battery/fpu_states.h"
#include "bench/battery/fuzz.h"
#include "bench/core/gauge.h"
#include "bench/core/module.h"
#include "bench/core/variables.h"

namespace {

std::string argument_text(const ReplayArg& a) {
  char text[40];
  if (a.kind == ReplayArg::Fpu) {
    std::snprintf(text, sizeof text, "fpu=0x%04X", a.control);
    return text;
  }
  if (a.kind == ReplayArg::Click) {
    std::snprintf(text, sizeof text, "click=%d,%d", a.x, a.y);
    return text;
  }
  double value;
  std::memcpy(&value, &a.bits, 8);
  return variable_label(a.token) + "=" + exact_number(value);
}

// Steps that set nothing and run no update go.
Replay tidied(Replay r) {
  Replay out;
  for (size_t i = 0; i < r.size(); ++i)
    if (!r[i].args.empty() || r[i].update || i + 1 == r.size()) out.push_back(std::move(r[i]));
  return out;
}

}  // namespace

std::string replay_arguments(const Replay& r) {
  std::string out;
  long pending = 0;  // updates not yet said
  auto say_updates = [&] {
    if (pending) out += " updates=" + std::to_string(pending);
    pending = 0;
  };
  for (size_t i = 0; i < r.size(); ++i) {
    if (!r[i].args.empty()) say_updates();
    for (const ReplayArg& a : r[i].args) out += " " + argument_text(a);
    if (r[i].update && i + 1 < r.size()) ++pending;
  }
  say_updates();
  return out;
}

long replay_updates(const Replay& r) {
  long n = r.empty() ? 0 : 1;
  for (size_t i = 0; i + 1 < r.size(); ++i) n += r[i].update;
  return n;
}

bool run_replay(Gauge& g, const Replay& r) {
  Host& host = g.host;
  // As dump checks each argument: no signalling NaN held under a control
  // word that unmasks "invalid".
  {
    uint16_t control = 0;
    uint64_t held[256] = {};
    for (const ReplayStep& step : r)
      for (const ReplayArg& a : step.args) {
        if (a.kind == ReplayArg::Fpu) control = a.control;
        if (a.kind == ReplayArg::Value) held[a.token & 255] = a.bits;
        for (uint64_t bits : held) {
          double v;
          std::memcpy(&v, &bits, 8);
          if (signalling_nan(v) && !holds_signalling_nans(control)) return false;
        }
      }
  }
  for (const ReplayStep& step : r) {
    for (const ReplayArg& a : step.args) {
      if (a.kind == ReplayArg::Fpu) host.control_word = a.control;
      if (a.kind == ReplayArg::Value) {
        double v;
        std::memcpy(&v, &a.bits, 8);
        host.set_variable(a.token, v);
      }
      if (a.kind == ReplayArg::Click && !g.module.faulted) g.click(a.x, a.y);
    }
    if (step.update && !g.module.faulted) g.routine(Routine::Update);
    host.calls.clear();
    if (g.module.faulted) break;
  }
  host.control_word = 0;
  return true;
}

Replay shorten_replay(const Replay& whole, const std::function<bool(const Replay&)>& meets, int tries,
                      uint32_t deadline) {
  auto can_try = [&] { return tries > 0 && int32_t(GetTickCount() - deadline) < 0; };
  auto check = [&](const Replay& r) { return can_try() && (--tries, meets(r)); };
  if (whole.empty()) return {};
  const size_t before = whole.size() - 1;  // the steps before the last
  auto last_steps = [&](size_t k) { return Replay(whole.end() - long(k) - 1, whole.end()); };
  // The fewest of the last steps that meet it: 0, 1, 2, 4, ... of those
  // before the last, then halved between the last that did not and the
  // first that did.
  size_t fail = 0, meet = 0;
  bool found = false;
  for (size_t k = 0;; k = k ? k * 2 : 1) {
    k = std::min(k, before);
    if (check(last_steps(k))) {
      meet = k, found = true;
      break;
    }
    if (k == before || !can_try()) break;
    fail = k;
  }
  if (!found) return {};
  while (meet - fail > 1 && can_try()) {
    const size_t mid = fail + (meet - fail) / 2;
    (check(last_steps(mid)) ? meet : fail) = mid;
  }
  Replay best = last_steps(meet);
  auto keep_if_meets = [&](Replay candidate) {
    candidate = tidied(std::move(candidate));
    if (check(candidate)) best = std::move(candidate);
  };
  // What the steps before the last set: none of it, then no FPU words,
  // no clicks, no values, then each step's in turn (a few steps' only).
  auto dropped = [&](auto&& drop) {
    Replay r = best;
    for (size_t i = 0; i + 1 < r.size(); ++i) std::erase_if(r[i].args, drop);
    return r;
  };
  if (best.size() > 1) keep_if_meets(dropped([](const ReplayArg&) { return true; }));
  for (ReplayArg::Kind kind : {ReplayArg::Fpu, ReplayArg::Click, ReplayArg::Value})
    if (best.size() > 1) keep_if_meets(dropped([&](const ReplayArg& a) { return a.kind == kind; }));
  // No updates before the last, where what it needs is set in order alone.
  if (best.size() > 1) {
    Replay r = best;
    for (size_t i = 0; i + 1 < r.size(); ++i) r[i].update = false;
    keep_if_meets(r);
  }
  constexpr size_t kFewSteps = 16;
  for (size_t i = 0; best.size() <= kFewSteps && i + 1 < best.size();) {
    Replay r = best;  // the step gone, with its update
    r.erase(r.begin() + long(i));
    const size_t size = best.size();
    if (!best[i].args.empty()) keep_if_meets(r);
    if (best.size() == size) ++i;  // else the next step is at i now
  }
  for (size_t i = 0; best.size() <= kFewSteps && i + 1 < best.size(); ++i) {
    if (best[i].args.empty()) continue;
    Replay r = best;  // the step's values gone, its update kept
    r[i].args.clear();
    keep_if_meets(r);
  }
  // The last step's arguments, each.
  for (size_t a = 0; a < best.back().args.size();) {
    Replay r = best;
    r.back().args.erase(r.back().args.begin() + long(a));
    const size_t size = best.back().args.size();
    keep_if_meets(r);
    if (best.back().args.size() == size) ++a;
  }
  return best;
}
