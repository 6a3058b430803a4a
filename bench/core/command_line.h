// A bench command line as a person pastes it into a shell: the bench as
// this project runs it, then each argument, quoted where a shell would
// read it otherwise (bash takes the '!' of "three.dll!Right" for its
// history, and splits "my gauge.dll" in two).
#pragma once

#include <string>
#include <vector>

// How the project runs the bench, from the top of a checkout.
constexpr const char* kBenchCommand = "scripts/wine-run.sh dist/bench.exe";
// The word as a shell reads it back: as it is when it holds nothing a
// shell treats apart, else in single quotes.
std::string shell_word(const std::string& word);
// kBenchCommand, then the arguments ("dump", "three.dll!Right", ...).
std::string bench_command_line(const std::vector<std::string>& arguments);

// What a command line leaves out: how long check fuzzes the inputs of each
// gauge (--seconds), and how long one call into a module may take before
// the bench takes it for one that does not return (--timeout).
constexpr double kDefaultSeconds = 10;
constexpr int kDefaultTimeoutSeconds = 5;

// The value of --seconds: a decimal number of seconds from 0.1 to 3600
// ("2", "0.5", ".5"), no sign, exponent, hex, infinity or NaN. False when
// the text is not one (`seconds` is then left alone).
bool parse_seconds(const std::string& text, double& seconds);
