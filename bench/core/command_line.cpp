// Command lines for people to paste.
#include "bench/core/command_line.h"

#include <cstring>

std::string shell_word(const std::string& word) {
  // Letters, digits and these mean nothing to a shell inside a word.
  const char* const plain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-+=.,:/@%";
  bool quote = word.empty();
  for (char c : word) quote |= !c || !std::strchr(plain, c);
  if (!quote) return word;
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);  // ' ends, \' , ' again
  return out + "'";
}

std::string bench_command_line(const std::vector<std::string>& arguments) {
  std::string line = kBenchCommand;
  for (const std::string& a : arguments) line += " " + shell_word(a);
  return line;
}
