// A replay as steps, for bench dump to run again what a row ran: in each
// step the host's x87 control word and variables (in the order that holds
// no pair dump refuses), then a click, then an update or not. The last step's update is the one dump runs after
// its arguments; the updates before are its updates=N. A fault that needs
// history gets the steps that lead to it, shortened on fresh loads by
// dropping whatever it does not need.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Gauge;

struct ReplayArg {
  enum Kind : uint8_t { Fpu, Value, Click } kind = Value;
  uint16_t control = 0;  // Fpu
  int16_t x = 0, y = 0;  // Click
  uint32_t token = 0;    // Value
  uint64_t bits = 0;     // Value, as bits: a signalling NaN keeps its signal
};

struct ReplayStep {
  std::vector<ReplayArg> args;
  bool update = true;
};

using Replay = std::vector<ReplayStep>;

// As bench dump's arguments, " fpu=0x0372 LubePressure=1 updates=3 ...".
std::string replay_arguments(const Replay& replay);
// The updates it runs, dump's last one too.
long replay_updates(const Replay& replay);

// Runs it on a freshly installed gauge as dump does. False, having run
// nothing, when it hands the gauge what no host would (a signalling NaN
// under a control word that unmasks "invalid"), which dump refuses.
bool run_replay(Gauge& gauge, const Replay& replay);

// The shortest replay found that `meets` still accepts (it runs a replay
// on a fresh load and says whether it met the fault): first the fewest of
// the last steps, then steps and arguments dropped, each try kept only if
// it still meets. At most `tries` calls of `meets`, none begun after
// `deadline` (GetTickCount). Empty when not even the whole of it meets.
Replay shorten_replay(const Replay& replay, const std::function<bool(const Replay&)>& meets, int tries,
                      uint32_t deadline);
