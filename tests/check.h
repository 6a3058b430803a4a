// A few lines of test support: checks that count, say what failed, and end
// with one summary line.
#pragma once

#include <cstdarg>
#include <cstdio>

inline int checks_passed = 0, checks_failed = 0;

// Counts one check; on failure prints the formatted description.
inline bool expect(bool ok, const char* format, ...) {
  ok ? ++checks_passed : ++checks_failed;
  if (!ok) {
    std::va_list args;
    va_start(args, format);
    std::printf("FAILED: ");
    std::vprintf(format, args);
    std::printf("\n");
    va_end(args);
  }
  return ok;
}

inline int finish() {
  std::printf("%d passed, %d failed\n", checks_passed, checks_failed);
  return checks_failed ? 1 : 0;
}
