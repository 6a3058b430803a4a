// The runner as a program and a panel's check read it: which faults are one
// (the place in the module counts, a value the fault names does not), the
// row a fault met again names (the first, however often it is met), and
// the files it writes: the rows file a panel's check reads back, every
// figure exact; the --json file, which runner_json.py reads.
//   runner_test OUT.json OUT.rows
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "bench/battery/notes.h"
#include "bench/battery/runner.h"
#include "tests/check.h"

namespace {

constexpr CheckRow::Result Fail = CheckRow::Fail, Warn = CheckRow::Warn;

std::string read_file(const char* path) {
  std::string text;
  if (FILE* f = std::fopen(path, "rb")) {
    char block[4096];
    for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) text.append(block, n);
    std::fclose(f);
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return std::fprintf(stderr, "usage: runner_test OUT.json OUT.rows\n"), 2;
  CheckSettings settings;
  settings.json = argv[1];
  settings.rows_file = argv[2];
  Runner runner(settings, "module", "m.dll");
  expect(runner.start(), "the --json file %s is written at the start", argv[1]);

  // Two places in the module, 16 bytes apart; at the first, a write to
  // another address, which is the same fault.
  const std::string call = "the callback of element 2 (Needle): access violation writing ";
  const std::string at_a = call + "0x00000000 at m.dll+0x1010", at_a_again = call + "0x00000004 at m.dll+0x1010",
                    at_b = call + "0x00000000 at m.dll+0x1020";
  const struct {
    const char* row;
    const std::string& fault;
    const char* same_as;  // "": a finding of its own
  } met[] = {
      {"fpu", at_a, ""},            // first at a
      {"inputs", at_b, ""},         // first at b: not a, 16 bytes on
      {"clicks", at_a_again, "fpu"},  // a again, writing elsewhere
      {"reload", at_b, "inputs"},   // b again
      {"memory", at_a, "fpu"},      // a a third time: the first row to meet it, not the second
  };
  for (const auto& m : met) runner.add(m.row, {Fail, m.fault, {}, {}, m.fault});
  for (size_t i = 0; i < std::size(met); ++i) {
    const CheckRow& r = runner.rows()[i];
    const std::string lead = *met[i].same_as ? "the same fault as the " + std::string(met[i].same_as) + " row: " : "";
    expect(r.same_as == met[i].same_as, "row %s (%s): same fault as \"%s\", not \"%s\"", met[i].row,
           met[i].fault.c_str(), r.same_as.c_str(), met[i].same_as);
    expect(r.found.rfind(lead + met[i].fault, 0) == 0, "row %s says \"%s\", not \"%s%s...\"", met[i].row,
           r.found.c_str(), lead.c_str(), met[i].fault.c_str());
  }

  // Words with every kind of control character and what JSON escapes, and
  // figures no text of 6 or 15 digits keeps, infinities and a NaN (JSON
  // has none of those: null).
  const double third = 1.0 / 3, near_million = 1234567.875, tiny = 4.9406564584124654e-324;
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const std::string words = "line one\nline two\ttab\rreturn\x01one\x1b" "escape \"quoted\" back\\slash \x7f";
  runner.add("cost", {Warn, words,
                      {{"third", third}, {"near_million", near_million}, {"tiny", tiny},
                       {"infinite", inf}, {"below", -inf}, {"not_a_number", nan}}});
  expect(runner.verdict() == 1, "the verdict's exit status is 1 with 5 FAIL rows");

  // The rows file, read back as a panel's check reads it: every row, its
  // figures to the last bit.
  const std::string text = read_file(argv[2]);
  const size_t end = text.find('\x1c');
  expect(end != std::string::npos && end + 1 == text.size(), "the rows file ends with its verdict mark");
  const std::vector<CheckRow> back = decode_rows(text.substr(0, end));
  expect(back.size() == 6, "%zu rows read back, not 6", back.size());
  if (back.size() == 6) {
    for (size_t i = 0; i < 5; ++i)
      expect(back[i].same_as == met[i].same_as && back[i].fault == met[i].fault,
             "row %s read back: fault \"%s\", same as \"%s\"", met[i].row, back[i].fault.c_str(),
             back[i].same_as.c_str());
    const CheckRow& cost = back[5];
    expect(cost.found == words && cost.result == Warn, "the cost row read back says \"%s\"", cost.found.c_str());
    const double want[] = {third, near_million, tiny, inf, -inf};
    expect(cost.figures.size() == 6, "%zu figures read back, not 6", cost.figures.size());
    for (size_t i = 0; i < 5 && i < cost.figures.size(); ++i)
      expect(std::memcmp(&cost.figures[i].second, &want[i], sizeof want[i]) == 0,
             "figure %s read back as %.17g, not %.17g", cost.figures[i].first.c_str(), cost.figures[i].second,
             want[i]);
    if (cost.figures.size() == 6)
      expect(std::isnan(cost.figures[5].second), "figure not_a_number read back as %g", cost.figures[5].second);
  }
  return finish();
}
