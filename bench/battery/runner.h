// The runner: what every row of a check shares, for bench check and bench
// panel ... check alike. It says each row (the first row to meet a fault
// says its likely cause; a later one that meets it again says so, not as a
// new finding), keeps the --json file true at every end, turns a call that
// does not return into its row's FAIL (the worker starts anew and the new
// one reads on in the notes), and gives the verdict and the exit status.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bench/battery/notes.h"
#include "bench/battery/row.h"

struct CheckSettings {
  double seconds = kDefaultSeconds;  // how long the inputs are fuzzed, per gauge
  uint32_t timeout_ms = kDefaultTimeoutSeconds * 1000;  // one call into the module
  std::string json;     // --json FILE: the rows for a program; empty for none
  std::string handoff;  // the record a panel's check that runs this one reads back (--handoff FILE)
};

class Runner {
 public:
  // `what` is "module" or "panel", `subject` the path as given.
  Runner(const CheckSettings& settings, std::string what, std::string subject);

  // The file is written first of all, saying the check has not ended:
  // false when it cannot be written.
  bool start();
  // The result of a step: kept by a worker before, the call that did not
  // return in it (`hung` makes the row, given the call and what was
  // tried), or found now by `run` and kept.
  Found result(const CheckStep& step, const std::function<Found()>& run,
               const std::function<Found(const std::string& call, const std::string& trying)>& hung);
  // Before a call that may not return: what is being tried.
  void trying(const std::string& what) const { notes_.trying(what); }

  // A row, said once however many workers the check takes.
  void add(const RowDef& row, Found found, const std::string& gauge = "", const std::string& module = "");
  // A row as another worker ruled it (a module's check run on its own).
  void add_ruled(const CheckRow& row);
  // A line that is no row ("module vaneo2.gau:"), said once.
  void say(const std::string& line);

  // The verdict line, the file; the exit status, 0 or 1.
  int verdict();
  // The check cannot go on (the file is not a gauge module): the reason on
  // the error stream and in the file; the exit status given.
  int stop(const std::string& error, int status);

  CheckNotes& notes() { return notes_; }
  const std::vector<CheckRow>& rows() const { return notes_.state().rows; }
  const CheckSettings settings;

 private:
  void said();
  void write() const;

  std::string what_, subject_;
  size_t lines_ = 0;  // rows and other lines said so far by this worker
  size_t rows_ = 0;   // rows ruled so far by this worker (those before it ruled the first of them too)
  CheckNotes notes_;
};

// Whether two of the bench's lines are one fault: the same but for the
// hexadecimal values in them (control words, statuses, addresses), or for
// how the exception is named where both name the place in the module (Wine
// on an emulated processor names it wrongly now and then), or for how long
// a call that did not return ran.
bool same_fault(const std::string& a, const std::string& b);

// The check's worker ended before its verdict, for `why`, leaving `notes`
// (its record, check_state.h): the --json file and the record handed back
// to a panel's check say so, with the rows ruled before.
void check_lost(const CheckSettings& settings, const std::string& what, const std::string& subject,
                const std::string& why, const std::string& notes);
// The --json file of a check that never started (a wrong command line): no
// rows, the error, and "not ready", in place of any older file.
bool check_json_refused(const std::string& path, const std::string& what, const std::string& subject,
                        const std::string& error);

// A module's check as a panel's check ran it, from the record it handed
// back (`read`: whether there was one): its rows, each about `module`, and
// when it did not reach its verdict, the FAIL of the module row saying why.
struct HandedBack {
  std::vector<CheckRow> rows;
  bool ended = false;  // with its verdict; else `unfinished` is the module row's
  Found unfinished = {CheckRow::Pass, ""};
};
HandedBack handed_back(const CheckState& state, bool read, const std::string& module);
