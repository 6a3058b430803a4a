// A program whose helper processes die from signal 11 (SIGSEGV) under the
// default action, as Wine's own processes now and then do under QEMU's
// user-mode emulator, which then writes "qemu: uncaught target signal 11
// ..." into the dying process's standard error: the one it inherited from
// the program. One helper dies while the program runs, one just after it
// has ended. The program's own output is known lines on both streams, the
// last without its newline; its exit status is 3.
//
//   dying_helper MARK [GO]            the program (MARK names its processes);
//                                     with GO, a file it waits for before
//                                     it writes anything
//   dying_helper MARK now|after ID    a helper; after: once process ID ended
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Linux's own system calls, which reach the emulator (or the kernel) from
// any code: SIGSEGV back to its default action, then sent to this process.
[[noreturn]] void die_from_signal_11() {
  const unsigned long default_action[5] = {};  // handler SIG_DFL, no flags, no restorer, empty mask
  long result, pid;
  asm volatile("int $0x80" : "=a"(result) : "a"(174), "b"(11), "c"(default_action), "d"(0), "S"(8) : "memory");
  asm volatile("int $0x80" : "=a"(pid) : "a"(20) : "memory");
  asm volatile("int $0x80" : "=a"(result) : "a"(37), "b"(pid), "c"(11) : "memory");
  for (;;) Sleep(1000);  // the signal comes
}

HANDLE start_helper(const char* mark, const char* when) {
  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, sizeof program);
  std::string command = std::string("\"") + program + "\" " + mark + " " + when + " " +
                        std::to_string(GetCurrentProcessId());
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;  // the program's own output, as a Wine service inherits it
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi;
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    std::fprintf(stderr, "cannot start a helper\n");
    std::exit(1);
  }
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4) {
    if (!std::strcmp(argv[2], "after")) {
      HANDLE program = OpenProcess(SYNCHRONIZE, FALSE, DWORD(std::strtoul(argv[3], nullptr, 10)));
      if (program) WaitForSingleObject(program, INFINITE);
      Sleep(200);
    }
    die_from_signal_11();
  }
  if (argc != 2 && argc != 3) return std::fprintf(stderr, "usage: dying_helper MARK [GO]\n"), 2;
  // Held until the caller has found this process and its readers.
  while (argc == 3 && GetFileAttributesA(argv[2]) == INVALID_FILE_ATTRIBUTES) Sleep(20);
  std::printf("our output 1\n");
  std::fflush(stdout);
  std::fprintf(stderr, "our error 1\n");
  HANDLE helper = start_helper(argv[1], "now");
  WaitForSingleObject(helper, INFINITE);
  CloseHandle(helper);
  std::printf("our output 2, after the helper died\n");
  std::fflush(stdout);
  std::fprintf(stderr, "note: a line of ours that names qemu: uncaught target signal 11 stays\n");
  CloseHandle(start_helper(argv[1], "after"));
  std::fprintf(stderr, "our last error, no newline");
  return 3;
}
