// The notes (notes.h), in the supervisor's shared notes: what is being
// tried in its own place, the check's record in another.
#include "bench/battery/notes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "bench/core/supervisor.h"

void CheckNotes::trying(const std::string& what) const {
  if (WatchState* w = worker_watch()) {
    const size_t length = std::min(what.size(), sizeof w->trying - 1);
    std::memcpy(w->trying, what.data(), length);
    w->trying[length] = 0;
  }
}

void CheckNotes::save() const {
  WatchState* w = worker_watch();
  if (!w) return;
  const std::string bytes = encode(state_);
  // Too much to keep (it never is, for a check of this bench's): the
  // worker after this one starts the check over.
  w->notes_size = 0;
  if (bytes.size() <= sizeof w->notes) {
    std::memcpy(w->notes, bytes.data(), bytes.size());
    w->notes_size = LONG(bytes.size());
  }
  trying("");
}

bool CheckNotes::read() {
  const WatchState* w = worker_watch();
  const char* resumed = std::getenv("BENCH_RESUMED");
  const char* hung = std::getenv("BENCH_HUNG");
  if (!w || !resumed || !*resumed || !w->notes_size) return false;
  if (!decode(std::string(w->notes, size_t(w->notes_size)), state_)) return false;
  hung_ = hung ? hung : "";
  hung_trying_ = w->trying;
  if (!hung_.empty()) hung_step_ = state_.under;
  return true;
}

const Found* CheckNotes::kept(const CheckStep& step) const {
  for (const auto& [s, found] : state_.kept)
    if (s == step) return &found;
  return nullptr;
}

void CheckNotes::keep(const CheckStep& step, const Found& found) {
  state_.kept.push_back({step, found});
  state_.under = {};
  save();
}

void CheckNotes::under(const CheckStep& step) {
  state_.under = step;
  save();
}

void CheckNotes::keep_timed(uint32_t gauge, const TimedCalls& timed) {
  std::vector<TimedOf>& kept = state_.timed;
  auto same = std::find_if(kept.begin(), kept.end(), [&](const TimedOf& t) { return t.gauge == gauge; });
  if (same == kept.end()) same = kept.insert(kept.end(), {gauge, {}});
  same->timed = timed;
  save();
}

TimedCalls CheckNotes::timed(uint32_t gauge) const {
  for (const TimedOf& t : state_.timed)
    if (t.gauge == gauge) return t.timed;
  return {};
}
