// Command lines for people to paste.
#include "bench/core/command_line.h"

#include <cstdlib>
#include <cstring>

std::string shell_word(const std::string& word) {
  // Letters, digits and these mean nothing to a shell inside a word.
  const char* const plain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-+=.,:/@%";
  // An empty word is quoted so the shell still passes an empty argument, ''.
  bool quote = word.empty();
  // A NUL must be tested apart: strchr finds the terminator of plain for it.
  for (char c : word) quote |= !c || !std::strchr(plain, c);
  if (!quote) return word;
  std::string out = "'";
  // For example, it's becomes 'it'\''s'.
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);  // ' ends, \' , ' again
  return out + "'";
}

std::string bench_command_line(const std::vector<std::string>& arguments) {
  std::string line = kBenchCommand;
  for (const std::string& a : arguments) line += " " + shell_word(a);
  return line;
}

bool parse_seconds(const std::string& text, double& seconds) {
  int digits = 0, points = 0;
  for (const char c : text) {
    if (c >= '0' && c <= '9') ++digits;
    else if (c == '.') ++points;
    else return false;
  }
  // At least one digit and at most one point: "." and "2." fail, ".5" passes.
  if (!digits || points > 1 || text.back() == '.') return false;
  const double s = std::strtod(text.c_str(), nullptr);
  // strtod reads only validated text, so just the range is left to check.
  if (s < 0.1 || s > 3600) return false;
  seconds = s;
  return true;
}
