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

// What the supervisor does when a call into a module does not return: end
// the worker and say so (End); start it anew (Restart, the live window),
// told why in BENCH_HUNG; or start it anew without a word (Resume, check:
// the new worker reads on in the notes and says the hang in its row). A
// worker started anew finds BENCH_RESUMED set, to how many came before it.
enum class AfterHang { End, Restart, Resume };

// main() returns bench_supervise() unless bench_is_worker() says this is
// the worker. `lost`, if given, is told the fault when the worker ends
// before its report and is not started again, with the worker's notes as
// it left them (check writes its --json file from them).
int bench_supervise(AfterHang after_hang = AfterHang::End,
                    const std::function<void(const std::string& why, const std::string& notes)>& lost = {});
bool bench_is_worker(int& argc, char** argv);
// The worker's report is complete: the supervisor takes an end without this
// as the module's doing.
void bench_work_done();
// The worker ends here and the supervisor starts another, told in
// BENCH_RESUMED, which reads on in the notes (check: a module that loads
// only once in a process gets a fresh process for each row).
[[noreturn]] void bench_start_anew();

// The path of this process's n-th temporary copy of a module, for `kind`
// ("check", "view"), in the Temp folder: it names its owner by process id
// and start time, so a copy whose owner is gone is told apart from one of a
// later process that was given the same id.
std::string module_copy_path(const char* kind, size_t n, const std::string& suffix = ".dll");

// Another bench, a program of its own with its own supervisor and worker,
// given `arguments` (each quoted already, as ` "check" "x.dll"`), its
// output and errors into the file `out`: its process, or null when it could
// not be started.
HANDLE start_bench(const std::string& arguments, const std::string& out);
// What such a bench wrote into `out`, as bytes; empty if nothing.
std::string read_file(const std::string& path);

// What the supervisor reads from the worker: the calls under way,
// innermost last.
struct WatchState {
  volatile LONG finished;   // the worker has made its whole report
  volatile LONG start_anew; // the worker asks to be followed by a fresh one
  volatile LONG depth;      // calls under way; 0: none
  volatile LONG sequence;   // counts outermost calls: which one is under way
  volatile DWORD timeout;   // ms it may take
  char names[kMaxCallDepth + 1][96];
  // The work's own, kept from one worker to the next after a hang (the
  // supervisor clears it only at the start): what the work was trying when
  // a call did not return, and its notes (`notes_size` bytes: what a check
  // has found so far).
  char trying[4096];
  volatile LONG notes_size;
  char notes[1 << 20];
};
WatchState* worker_watch();  // null outside a worker
