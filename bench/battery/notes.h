// The notes that carry a check from one worker to the next. When a call
// into a module does not return, the supervisor ends the worker and starts
// a new one (supervisor.h); the new one reads here what the one before
// found, which step it was in and what that step was trying, and goes on
// from there. Kept in the supervisor's shared notes; none outside a worker.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "bench/battery/row.h"

class CheckNotes {
 public:
  // What the worker before this one kept, when it was ended for a call
  // that did not return (BENCH_HUNG says which) or asked for a fresh one.
  void read();

  // The call that did not return in the worker before ("module_deinit did
  // not return within 5000 ms"), what its step was trying, and that step;
  // empty when it did not hang.
  const std::string& hung() const { return hung_; }
  const std::string& hung_trying() const { return hung_trying_; }
  const std::string& hung_step() const { return hung_step_; }

  // A step's result, found by a worker before this one; null if none was.
  const Found* kept(const std::string& step) const;
  void keep(const std::string& step, const Found& found);
  // The step under way ("" between steps), and how many lines are said.
  void under(const std::string& step);
  void said(size_t lines);
  size_t said() const { return said_; }
  // A fact of the check's own (a module loads away from its base).
  void set(const std::string& name, const std::string& value);
  std::string get(const std::string& name) const;

  // Before each call that may not return: what is being tried, for the
  // row that says the hang (the bench dump arguments that lead to it).
  void trying(const std::string& what) const;

 private:
  void write() const;

  std::vector<std::pair<std::string, Found>> kept_;
  std::vector<std::pair<std::string, std::string>> facts_;
  std::string under_, hung_, hung_trying_, hung_step_;
  size_t said_ = 0;
};

// Rows as one text and back, for a module's check run in a worker of its
// own (bench check --rows FILE): fields apart by 0x1F, rows by 0x1E.
std::string encode_rows(const std::vector<CheckRow>& rows);
std::vector<CheckRow> decode_rows(const std::string& text);
