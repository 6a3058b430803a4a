// The supervisor: the bench program's first process, which runs the work in
// a second one, the worker, and ends it when a call into a module does not
// return in time (supervisor.cpp). Not a thread: the worker stays
// single-threaded, which keeps exception delivery sound even under Wine on
// an emulated processor.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "bench/core/host.h"

// main() returns bench_supervise() unless bench_is_worker() says this is
// the worker. With `again_after_hang` (the live window) a worker ended for
// a call that did not return is started anew. `lost`, if given, is told
// the fault when the worker ends before its report and is not started
// again (check finishes its --json file with it).
int bench_supervise(bool again_after_hang = false, const std::function<void(const std::string&)>& lost = {});
bool bench_is_worker(int& argc, char** argv);
// The worker's report is complete: the supervisor takes an end without this
// as the module's doing.
void bench_work_done();

// The path of this process's n-th temporary copy of a module, for `kind`
// ("check", "view"), in the Temp folder: it names its owner by process id
// and start time, so a copy whose owner is gone is told apart from one of a
// later process that was given the same id.
std::string module_copy_path(const char* kind, size_t n, const std::string& suffix = ".dll");

// What the supervisor reads from the worker: the calls under way,
// innermost last.
struct WatchState {
  volatile LONG finished;   // the worker has made its whole report
  volatile LONG depth;      // calls under way; 0: none
  volatile LONG sequence;   // counts outermost calls: which one is under way
  volatile DWORD timeout;   // ms it may take
  char names[kMaxCallDepth + 1][96];
};
WatchState* worker_watch();  // null outside a worker
