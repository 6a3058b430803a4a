// A program killed (SIGKILL) as it ends, after it has said its exit status,
// as Wine's server kills a process under emulation that is slow to go: its
// caller must still see the program's status (2), not "killed".
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Linux's own system calls, which reach the emulator (or the kernel) from
// any code: SIGKILL sent to this process.
[[noreturn]] void killed() {
  long pid, result;
  asm volatile("int $0x80" : "=a"(pid) : "a"(20) : "memory");
  asm volatile("int $0x80" : "=a"(result) : "a"(37), "b"(pid), "c"(9) : "memory");
  for (;;) Sleep(1000);  // the signal comes
}

}  // namespace

int main() {
  std::printf("done, with status 2\n");
  std::fflush(stdout);
  std::atexit([] { killed(); });  // after the status is said, inside exit()
  return 2;
}
