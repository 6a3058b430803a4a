// The supervisor and the worker's side of it (supervisor.h).
#include "bench/core/supervisor.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
WatchState* watch = nullptr;  // the worker's view of the shared state
}  // namespace

WatchState* worker_watch() { return watch; }

// The bench's own process is the supervisor: it runs the program again as
// the worker (`--work MAPPING` in front of the same arguments), shares the
// watch state with it, and ends it when a call runs too long. The exit
// status is the worker's, or 1 for a call that did not return (unless the
// worker is started anew after it), or for a worker that ended before its
// report. Temporary copies of the module a worker
// made go when it has ended, however it ended, and so do those of any run
// that could not tidy up (its supervisor was ended from outside).
namespace {

uint64_t start_time(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return uint64_t(created.dwHighDateTime) << 32 | created.dwLowDateTime;
}

// Whether the process that made a copy still runs: the id alone does not
// say, as Wine gives a freed id to a later process.
bool owner_running(DWORD id, uint64_t started) {
  HANDLE h = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, id);
  if (!h) return false;
  DWORD code = 0;
  const bool running = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE && start_time(h) == started;
  CloseHandle(h);
  return running;
}

// Every copy whose owner no longer runs (one still loaded somewhere stays).
void remove_orphaned_copies() {
  char dir[MAX_PATH];
  if (!GetTempPathA(sizeof dir, dir)) return;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((std::string(dir) + "bench-*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    unsigned long id = 0;
    unsigned long long started = 0;
    char kind[8];
    int end = 0;
    if (std::sscanf(found.cFileName, "bench-%7[a-z]-%lu-%16llx-%n", kind, &id, &started, &end) == 3 && end &&
        !owner_running(DWORD(id), started))
      DeleteFileA((std::string(dir) + found.cFileName).c_str());
  } while (FindNextFileA(h, &found));
  FindClose(h);
}

// The time the worker's thread has run, in ms: what a call is timed by,
// so that a machine busy with other work cannot make a slow call look
// hung. False where Windows cannot tell.
bool thread_ran_ms(HANDLE thread, uint64_t& ms) {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(thread, &created, &exited, &kernel, &user)) return false;
  const uint64_t ticks = (uint64_t(kernel.dwHighDateTime) << 32 | kernel.dwLowDateTime) +
                         (uint64_t(user.dwHighDateTime) << 32 | user.dwLowDateTime);
  ms = ticks / 10000;  // 100 ns units
  return true;
}

// A call that waits on something and does not run is given this many times
// its time by the clock.
constexpr DWORD kWaitFactor = 12;

}  // namespace

std::string module_copy_path(const char* kind, size_t n, const std::string& suffix) {
  char dir[MAX_PATH];
  if (!GetTempPathA(sizeof dir, dir)) dir[0] = 0;
  char name[96];
  std::snprintf(name, sizeof name, "bench-%s-%lu-%016llx-%zu", kind, static_cast<unsigned long>(GetCurrentProcessId()),
                static_cast<unsigned long long>(start_time(GetCurrentProcess())), n);
  return dir + (name + suffix);
}

HANDLE start_bench(const std::string& arguments, const std::string& out) {
  char program[MAX_PATH];
  if (!GetModuleFileNameA(nullptr, program, sizeof program)) return nullptr;
  std::string command = "\"" + std::string(program) + "\"" + arguments;
  if (command.size() >= 32000) return nullptr;  // CreateProcess's limit
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE file = CreateFileA(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = si.hStdError = file;
  PROCESS_INFORMATION pi;
  std::fflush(stdout);  // what this process said comes first
  const bool started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  CloseHandle(file);
  if (!started) return nullptr;
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

std::string read_file(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char block[4096];
    for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) text.append(block, n);
    std::fclose(f);
  }
  return text;
}

int bench_supervise(AfterHang after_hang,
                    const std::function<void(const std::string&, const std::string&)>& lost) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, &inherit, PAGE_READWRITE, 0,
                                      sizeof(WatchState), nullptr);
  auto* state = mapping ? static_cast<WatchState*>(
                              MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(WatchState)))
                        : nullptr;
  char program[MAX_PATH];
  if (!state || !GetModuleFileNameA(nullptr, program, sizeof program)) return 2;
  // Ctrl-C ends the worker; this process waits for it, then tidies up.
  SetConsoleCtrlHandler(nullptr, TRUE);
  // The same command line, program name aside.
  const char* rest = GetCommandLineA();
  if (*rest == '"') {
    rest = std::strchr(rest + 1, '"');
    rest = rest ? rest + 1 : "";
  } else {
    while (*rest && *rest != ' ' && *rest != '\t') ++rest;
  }
  remove_orphaned_copies();  // of earlier runs that could not
  std::string command = std::string("\"") + program + "\" --work " +
                        std::to_string(reinterpret_cast<uintptr_t>(mapping)) + rest;
  // A resumed check goes on from the row after the one that hung, so it
  // ends; the limit is for a worker that would not.
  constexpr int kMostRestarts = 100;
  // A new mapping is all zeros: no notes, nothing tried.
  // Every worker is in a job that ends with this process, however it ends
  // (Ctrl-C, a TERM signal under Wine, the task manager): a worker, and the
  // window it shows, never outlives its supervisor. This process joins the
  // job itself, so that a worker is in it from its start: one ended while
  // it starts a worker leaves none behind (one put in after it started
  // would run on alone). Where it cannot join (a job within a job before
  // Windows 8), each worker is put in as it starts; where Windows will not
  // make one, the worker runs alone.
  HANDLE job = CreateJobObjectA(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job && !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    CloseHandle(job);
    job = nullptr;
  }
  const bool joined = job && AssignProcessToJobObject(job, GetCurrentProcess());
  for (int restarts = 0;; ++restarts) {
    std::memset(state, 0, offsetof(WatchState, trying));
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    std::fflush(stdout);
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr, &si, &pi))
      return std::fprintf(stderr, "error: cannot start the bench's worker\n"), 2;
    if (job && !joined) AssignProcessToJobObject(job, pi.hProcess);
    ResumeThread(pi.hThread);
    // A call is timed from when it was first seen under way: by the time
    // the worker's thread ran since (a loop that does not end runs all the
    // time), and by this process's clock against kWaitFactor times as long
    // (a wait that is never answered does not run at all).
    LONG seen = -1;
    DWORD since = 0;
    uint64_t ran_since = 0, ran = 0;
    const bool thread_timed = thread_ran_ms(pi.hThread, ran);  // else the clock for both
    bool hung = false;
    while (!hung && WaitForSingleObject(pi.hProcess, 50) == WAIT_TIMEOUT) {
      const LONG depth = state->depth, sequence = state->sequence;
      const DWORD now = GetTickCount(), limit = state->timeout;
      if (!thread_timed || !thread_ran_ms(pi.hThread, ran)) ran = now;
      if (depth <= 0 || depth > kMaxCallDepth) {
        seen = -1;
        continue;
      }
      if (sequence != seen) {
        seen = sequence;
        since = now;
        ran_since = ran;
        continue;
      }
      const DWORD waited = now - since;
      const bool ran_out = ran - ran_since > limit, waited_out = waited / kWaitFactor > limit;
      if (!ran_out && !waited_out) continue;
      TerminateProcess(pi.hProcess, 1);
      WaitForSingleObject(pi.hProcess, INFINITE);
      CloseHandle(pi.hThread);
      char line[240];
      if (ran_out)
        std::snprintf(line, sizeof line, "%.95s did not return within %lu ms", state->names[depth],
                      static_cast<unsigned long>(limit));
      else
        std::snprintf(line, sizeof line, "%.95s did not return within %lu s of waiting (it ran for %lu ms of them)",
                      state->names[depth], static_cast<unsigned long>(waited / 1000),
                      static_cast<unsigned long>(ran - ran_since));
      remove_orphaned_copies();
      CloseHandle(pi.hProcess);
      if (after_hang != AfterHang::Resume || restarts == kMostRestarts) std::printf("fault: %s\n", line);
      if (after_hang == AfterHang::End || restarts == kMostRestarts) {
        if (lost) lost(line, std::string(state->notes, size_t(state->notes_size)));
        return std::printf("FAULTS FOUND\n"), 1;
      }
      SetEnvironmentVariableA("BENCH_HUNG", line);
      SetEnvironmentVariableA("BENCH_RESUMED", std::to_string(restarts + 1).c_str());
      hung = true;
    }
    if (hung) continue;
    CloseHandle(pi.hThread);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    remove_orphaned_copies();
    CloseHandle(pi.hProcess);
    if (state->start_anew && restarts < kMostRestarts) {  // asked for: no hang to tell
      SetEnvironmentVariableA("BENCH_HUNG", nullptr);
      SetEnvironmentVariableA("BENCH_RESUMED", std::to_string(restarts + 1).c_str());
      continue;
    }
    if (!state->finished) {
      // Ended before its report: something in the module ended the process,
      // through a routine the bench could not take from under it.
      const LONG depth = state->depth;
      char line[240];
      if (depth > 0 && depth <= kMaxCallDepth)
        std::snprintf(line, sizeof line, "the module ended the process during %.95s (exit status %lu)",
                      state->names[depth], static_cast<unsigned long>(code));
      else
        std::snprintf(line, sizeof line, "the bench's worker ended before its report, outside any call into the "
                      "module (exit status 0x%08lX)", static_cast<unsigned long>(code));
      std::printf("fault: %s\nFAULTS FOUND\n", line);
      if (lost) lost(line, std::string(state->notes, size_t(state->notes_size)));
      return 1;
    }
    return int(code);
  }
}

void bench_work_done() {
  std::fflush(stdout);
  if (watch) watch->finished = 1;
}

void bench_start_anew() {
  std::fflush(stdout);
  std::fflush(stderr);
  if (watch) watch->start_anew = 1;
  // Nothing of the modules runs on the way out: their state goes with the
  // process, as it is.
  TerminateProcess(GetCurrentProcess(), 0);
  for (;;) Sleep(INFINITE);
}

// In the worker: takes "--work MAPPING" out of the arguments and times
// every call from then on. False when this process is not the worker.
bool bench_is_worker(int& argc, char** argv) {
  if (argc < 3 || std::strcmp(argv[1], "--work") != 0) return false;
  HANDLE mapping = reinterpret_cast<HANDLE>(std::strtoul(argv[2], nullptr, 10));
  watch = static_cast<WatchState*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(WatchState)));
  for (int i = 1; i + 2 <= argc; ++i) argv[i] = argv[i + 2];
  argc -= 2;
  return true;
}
