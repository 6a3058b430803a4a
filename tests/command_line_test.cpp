// Command lines the bench prints for people to paste into a shell: each
// word comes back from the shell as it was, the '!' of MODULE!GAUGE and
// spaces included.
#include <string>

#include "bench/core/command_line.h"
#include "tests/check.h"

int main() {
  const struct {
    const char* word;
    const char* shell;
  } cases[] = {
      {"vaneo2.gau", "vaneo2.gau"},
      {"/work/build/tests/check_to_integer.dll", "/work/build/tests/check_to_integer.dll"},
      {"LubePressure=-1.5e+300", "LubePressure=-1.5e+300"},
      {"click=3,4", "click=3,4"},
      {"fpu=0x0372", "fpu=0x0372"},
      {"three_gauges.dll!Right", "'three_gauges.dll!Right'"},
      {"my gauge.dll", "'my gauge.dll'"},
      {"Z:\\gauges\\a.dll", "'Z:\\gauges\\a.dll'"},
      {"pilot's.gau", "'pilot'\\''s.gau'"},
      {"$HOME", "'$HOME'"},
      {"*.gau", "'*.gau'"},
      {"a\"b", "'a\"b'"},
      {"", "''"},
  };
  for (const auto& c : cases) {
    const std::string got = shell_word(c.word);
    expect(got == c.shell, "shell_word(%s) is %s, not %s", c.word, got.c_str(), c.shell);
  }
  const std::string line = bench_command_line({"dump", "three.dll!Right", "Latitude=0"});
  expect(line == "scripts/wine-run.sh dist/bench.exe dump 'three.dll!Right' Latitude=0", "the line is %s",
         line.c_str());
  return finish();
}
