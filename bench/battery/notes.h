// The notes that carry a check from one worker to the next. When a call
// into a module does not return, the supervisor ends the worker and starts
// a new one (supervisor.h); the new one reads here what the one before
// found, which step it was in and what that step was trying, and goes on
// from there. The check's record (check_state.h) is kept in the
// supervisor's shared notes, written again whenever it changes; none
// outside a worker.
#pragma once

#include <string>

#include "bench/battery/check_state.h"

class CheckNotes {
 public:
  // What the worker before this one kept, when it was ended for a call
  // that did not return (BENCH_HUNG says which) or asked for a fresh one.
  // False when this worker is the first.
  bool read();

  // The call that did not return in the worker before ("module_deinit did
  // not return within 5000 ms"), what its step was trying, and that step;
  // empty (CheckStep::None) when it did not hang.
  const std::string& hung() const { return hung_; }
  const std::string& hung_trying() const { return hung_trying_; }
  const CheckStep& hung_step() const { return hung_step_; }

  // A step's result, found by a worker before this one; null if none was.
  const Found* kept(const CheckStep& step) const;
  void keep(const CheckStep& step, const Found& found);
  // The step under way (CheckStep::None between steps).
  void under(const CheckStep& step);

  // The record itself, and after a change to it, the record kept.
  CheckState& state() { return state_; }
  const CheckState& state() const { return state_; }
  void save() const;

  // The inputs row's evaluations of a gauge (by its place in Linkage's
  // list, or kWindowGauges), timed, for its cost row; count 0 for none.
  void keep_timed(uint32_t gauge, const TimedCalls& timed);
  TimedCalls timed(uint32_t gauge) const;

  // Before each call that may not return: what is being tried, for the
  // row that says the hang (the bench dump arguments that lead to it).
  void trying(const std::string& what) const;

 private:
  CheckState state_;
  std::string hung_, hung_trying_;
  CheckStep hung_step_;
};
