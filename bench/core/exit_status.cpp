// A program's exit status, kept past Wine's server under emulation: once a
// process has ended, the server kills (SIGKILL) what is left of it if it
// is slow to go, and on a busy machine a process under QEMU can be slower
// than the server waits; the status its caller then sees is "killed", not
// the program's 0, 1 or 2. Every program linked with the core (the bench,
// the test programs) ends through exit() from main, which is wrapped here
// (the link option --wrap=exit): the status is first written to the file
// WINE_RUN_STATUS names, which scripts/wine-run.sh reads when Wine says
// the program was killed.
#include <windows.h>

#include <cstdio>

extern "C" [[noreturn]] void __real_exit(int status);

namespace {

// Taken as the program starts, and out of its environment, so that the
// processes it starts (the bench's worker) never write over its status.
char status_file[MAX_PATH];
const bool status_file_taken = [] {
  const DWORD length = GetEnvironmentVariableA("WINE_RUN_STATUS", status_file, sizeof status_file);
  if (length == 0 || length >= sizeof status_file) status_file[0] = 0;
  SetEnvironmentVariableA("WINE_RUN_STATUS", nullptr);
  return true;
}();

}  // namespace

extern "C" [[noreturn]] void __wrap_exit(int status) {
  if (status_file_taken && status_file[0]) {
    HANDLE file = CreateFileA(status_file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      char text[16];
      const int n = std::snprintf(text, sizeof text, "%d\n", status);
      DWORD written;
      WriteFile(file, text, DWORD(n), &written, nullptr);
      CloseHandle(file);
    }
  }
  __real_exit(status);
}
