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
  // --seconds: 0.1 to 3600, in decimal, each end taken and the next value
  // past it refused.
  const struct {
    const char* text;
    double seconds;  // 0: refused
  } seconds_cases[] = {
      {"0.1", 0.1}, {"0.09", 0}, {"0.099", 0}, {".5", 0.5}, {"2", 2}, {"0.5", 0.5}, {"3600", 3600},
      {"3600.0", 3600}, {"3600.01", 0}, {"3601", 0}, {"0", 0}, {"", 0}, {"5.", 0}, {"1.2.3", 0},
      {"-1", 0}, {"+1", 0}, {"1e3", 0}, {"0x10", 0}, {"inf", 0}, {"nan", 0}, {" 1", 0}, {"1 ", 0},
  };
  for (const auto& c : seconds_cases) {
    double got = -1;
    const bool taken = parse_seconds(c.text, got);
    if (c.seconds)
      expect(taken && got == c.seconds, "--seconds \"%s\" gave %s %g, not %g", c.text, taken ? "" : "refused", got,
             c.seconds);
    else
      expect(!taken && got == -1, "--seconds \"%s\" was taken as %g", c.text, got);
  }
  return finish();
}
