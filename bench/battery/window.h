// A panel window on the bench for its rows: every gauge the window names,
// installed in one host, from the variables given on the command line.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/battery/runner.h"
#include "bench/panel/panel.h"

class WindowSubject {
 public:
  WindowSubject(std::string cfg, std::optional<int> window, std::string gauges_dir, Runner& runner)
      : cfg(std::move(cfg)), window(window), gauges_dir(std::move(gauges_dir)), runner(runner) {}

  // Opens the window afresh, every module loaded (but what `hangs` leaves
  // out), the variables set and a frame drawn; false (why in `fatal`) when
  // the panel.cfg cannot be used.
  bool open(std::string& fatal);
  // Closes it, every module unloaded (but one whose module_deinit hung).
  void close();
  // The slots whose gauge is drawn (a second line for one gauge is not).
  std::vector<panel::Slot*> drawn();
  // Where the host's faults and each gauge's stand; the first fault since,
  // with the gauge whose call met it ("three_gauges!middle (gauge03, line
  // 9): ..."), or an empty string.
  struct Mark {
    size_t problems;
    std::vector<size_t> faults;  // each slot's
  };
  Mark mark() const;
  std::string fault_since(const Mark& at) const;
  // The host's variables as the command line gave them (the others 0) and
  // its own FPU state: where every row but inputs runs the gauges.
  void at_given();
  // The gauges drawn, as the panel names them ("vaneo2!vaneo2, ...").
  std::string gauge_names();
  void trying(const std::string& what) const { runner.trying(what); }

  const std::string cfg;
  const std::optional<int> window;
  const std::string gauges_dir;
  // Sets the variables given on the command line; false when one is wrong
  // (said).
  std::function<bool(Host&)> set_variables;
  std::unique_ptr<panel::Panel> panel;
  Runner& runner;
  std::vector<panel::Hang> hangs;  // calls of the window's that did not return: left out
};
