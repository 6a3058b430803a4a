// The runner as a program and a panel's check read it: which faults are one
// (the place in the module counts, a value the fault names does not), the
// row a fault met again names (the first, however often it is met), and
// the files it writes: the record a panel's check reads back, every figure
// exact; the --json file, which runner_json.py reads. The record's codec:
// every field back as it was, any byte in a text, and nothing taken from
// bytes that are not a whole record. What a panel's check makes of a
// module's check that did not reach its verdict, and the files a check
// lost before its verdict leaves.
//   runner_test OUT.json OUT.state
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "bench/battery/check_state.h"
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
  if (argc != 3) return std::fprintf(stderr, "usage: runner_test OUT.json OUT.state\n"), 2;
  CheckSettings settings;
  settings.json = argv[1];
  settings.handoff = argv[2];
  Runner runner(settings, "module", "m.dll");
  expect(runner.start(), "the --json file %s is written at the start", argv[1]);

  // Two places in the module, 16 bytes apart; at the first, a write to
  // another address, which is the same fault.
  const std::string call = "the callback of element 2 (Needle): access violation writing ";
  const std::string at_a = call + "0x00000000 at m.dll+0x1010", at_a_again = call + "0x00000004 at m.dll+0x1010",
                    at_b = call + "0x00000000 at m.dll+0x1020";
  const struct {
    const RowDef& row;
    const std::string& fault;
    const char* same_as;  // "": a finding of its own
  } met[] = {
      {kFpuRow, at_a, ""},            // first at a
      {kInputsRow, at_b, ""},         // first at b: not a, 16 bytes on
      {kClicksRow, at_a_again, "fpu"},  // a again, writing elsewhere
      {kReloadRow, at_b, "inputs"},   // b again
      {kMemoryRow, at_a, "fpu"},      // a a third time: the first row to meet it, not the second
  };
  for (const auto& m : met) runner.add(m.row, {Fail, m.fault, {}, {}, m.fault});
  for (size_t i = 0; i < std::size(met); ++i) {
    const CheckRow& r = runner.rows()[i];
    const std::string lead = *met[i].same_as ? "the same fault as the " + std::string(met[i].same_as) + " row: " : "";
    expect(r.same_as == met[i].same_as, "row %s (%s): same fault as \"%s\", not \"%s\"", met[i].row.name,
           met[i].fault.c_str(), r.same_as.c_str(), met[i].same_as);
    expect(r.found.rfind(lead + met[i].fault, 0) == 0, "row %s says \"%s\", not \"%s%s...\"", met[i].row.name,
           r.found.c_str(), lead.c_str(), met[i].fault.c_str());
  }

  // Words with every kind of control character and what JSON escapes, and
  // figures no text of 6 or 15 digits keeps, infinities and a NaN (JSON
  // has none of those: null).
  const double third = 1.0 / 3, near_million = 1234567.875, tiny = 4.9406564584124654e-324;
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const std::string words = "line one\nline two\ttab\rreturn\x01one\x1b" "escape \"quoted\" back\\slash \x7f";
  runner.add(kCostRow, {Warn, words,
                      {{"third", third}, {"near_million", near_million}, {"tiny", tiny},
                       {"infinite", inf}, {"below", -inf}, {"not_a_number", nan}}});
  expect(runner.verdict() == 1, "the verdict's exit status is 1 with 5 FAIL rows");

  // The record, read back as a panel's check reads it: every row, its
  // figures to the last bit, and the verdict reached.
  CheckState ran;
  expect(read_state(argv[2], ran), "the record %s reads back", argv[2]);
  expect(ran.end == CheckState::Verdict, "the record says the check reached its verdict");
  const std::vector<CheckRow>& back = ran.rows;
  expect(back.size() == 6, "%zu rows read back, not 6", back.size());
  if (back.size() == 6) {
    for (size_t i = 0; i < 5; ++i)
      expect(back[i].same_as == met[i].same_as && back[i].fault == met[i].fault,
             "row %s read back: fault \"%s\", same as \"%s\"", met[i].row.name, back[i].fault.c_str(),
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

  // Every field of the record back as written; texts with every byte the
  // codec itself writes (':', digits, spaces), a zero, and the separators
  // of older formats.
  const std::string odd("a:1 2\0\x1c\x1d\x1e\x1f:", 13);
  CheckState all;
  all.gauges = {"Left", odd, ""};
  all.seconds = 0.30000000000000004;
  all.timeout_ms = 1500;
  all.said = 17;
  all.under = {CheckStep::Row, 6, 2};
  all.kept = {{{CheckStep::Load, 0, 0}, {Fail, odd, {{"x", 1e-300}}, {"dump", odd}, "fault"}},
              {{CheckStep::Row, 8, 1}, {CheckRow::NotRun, "not run", {}, {}, ""}}};
  all.rows = {{"records", Fail, odd, "Left", {{"n", -0.0}}, {"dump", "m.dll"}, "f", "fpu", "m.dll"}};
  all.moved = true;
  all.one_load = "loaded again after FreeLibrary";
  all.timed = {{kWindowGauges, {}}, {3, {}}};
  all.timed[1].timed.count = 12345678901 % 2000000000, all.timed[1].timed.per_update_ms = 1.0 / 7;
  all.timed[1].timed.rises = 9, all.timed[1].timed.tenths = 10;
  all.hangs = {{"line 7", "module_init did not return within 1000 ms"}};
  all.unopened = odd;
  all.run_files = "C:\\temp\\benchpanel-1-2-";
  all.end = CheckState::Stopped;
  all.error = "no gauge Right in m.dll";
  const std::string bytes = encode(all);
  CheckState got;
  expect(decode(bytes, got), "a record of every field decodes");
  expect(encode(got) == bytes, "every field reads back as written");
  expect(got.gauges.size() == 3 && got.gauges[1] == odd && got.unopened == odd && got.kept.size() == 2 &&
             got.kept[0].second.found == odd && got.kept[0].second.replay[1] == odd && got.rows.size() == 1 &&
             got.rows[0].found == odd,
         "texts with a zero, ':' and digits read back whole");
  expect(got.seconds == all.seconds && got.timeout_ms == 1500 && got.said == 17 && got.under == all.under &&
             got.kept[1].first == all.kept[1].first && got.moved && got.one_load == all.one_load &&
             got.timed.size() == 2 && got.timed[0].gauge == kWindowGauges &&
             got.timed[1].timed.per_update_ms == 1.0 / 7 && got.hangs.size() == 1 &&
             got.hangs[0].call == all.hangs[0].call && got.run_files == all.run_files &&
             got.end == CheckState::Stopped && got.error == all.error,
         "numbers, steps, flags and lists read back as written");
  expect(std::signbit(got.rows.size() == 1 && !got.rows[0].figures.empty() ? got.rows[0].figures[0].second : 0.0),
         "-0 reads back as -0");
  // Cut short anywhere, or with a byte changed where a count or length
  // stands, or another file's bytes: no record, and the one given kept.
  size_t cut_taken = 0;
  for (size_t n = 0; n < bytes.size(); ++n) {
    CheckState kept_as_was;
    kept_as_was.said = 99;
    if (decode(bytes.substr(0, n), kept_as_was) || kept_as_was.said != 99) ++cut_taken;
  }
  expect(cut_taken == 0, "%zu of the record's %zu shorter beginnings decoded", cut_taken, bytes.size());
  CheckState none;
  expect(!decode(bytes + "x", none), "a record with bytes after its end is refused");
  expect(!decode("file\x1f" "0\x1f" "a 32-bit DLL\x1e", none), "a file of another format is refused");
  std::string huge = bytes;
  const size_t count_at = huge.find('\n') + 1;  // the gauges' count, first after the name
  huge.replace(count_at, 1, "9999999999");
  expect(!decode(huge, none), "a list's count past any record's is refused, not reserved");

  // A module's check as a panel's check ran it: its rows, each about its
  // module; a FAIL of the module row when it stopped with an error, was
  // lost before its verdict, or handed back nothing.
  CheckState ended = ran;
  const HandedBack whole = handed_back(ended, true, "m.dll");
  expect(whole.ended && whole.rows.size() == ran.rows.size() && !whole.rows.empty() &&
             whole.rows.back().module == "m.dll",
         "a check that reached its verdict: its %zu rows, about m.dll, and no module row", ran.rows.size());
  CheckState stopped;
  stopped.rows = {{"file", CheckRow::Pass, "a 32-bit DLL"}};
  stopped.end = CheckState::Stopped;
  stopped.error = "no gauge Right in m.dll (it has Left)";
  const HandedBack cut = handed_back(stopped, true, "m.dll");
  expect(!cut.ended && cut.rows.size() == 1 && cut.unfinished.result == Fail &&
             cut.unfinished.found == "m.dll cannot be checked: no gauge Right in m.dll (it has Left)" &&
             cut.unfinished.fault == stopped.error,
         "a check that stopped with an error: its row, then the module row's FAIL says the error (\"%s\")",
         cut.unfinished.found.c_str());
  CheckState running;
  const HandedBack lost_back = handed_back(running, true, "m.dll");
  expect(!lost_back.ended && lost_back.unfinished.result == Fail &&
             lost_back.unfinished.found == "m.dll cannot be checked: the check ended before its verdict",
         "a check that never said how it ended: \"%s\"", lost_back.unfinished.found.c_str());
  const HandedBack nothing = handed_back(CheckState{}, false, "m.dll");
  expect(!nothing.ended && nothing.rows.empty() && nothing.unfinished.result == Fail &&
             nothing.unfinished.found.find("handed back no record") != std::string::npos,
         "a check that handed back nothing: \"%s\"", nothing.unfinished.found.c_str());

  // A check lost before its verdict: the --json file and the record say
  // why, with the rows its worker kept.
  const std::string lost_json = std::string(argv[1]) + ".lost", lost_state = std::string(argv[2]) + ".lost";
  CheckState left;
  left.gauges = {"Left"};
  left.rows = {{"file", CheckRow::Pass, "a 32-bit DLL"}, {"imports", CheckRow::Pass, "nothing"}};
  check_lost({1, 1000, lost_json, lost_state}, "module", "m.dll", "the module ended the process", encode(left));
  CheckState after;
  expect(read_state(lost_state, after) && after.end == CheckState::Stopped && after.rows.size() == 2 &&
             after.error == "the check ended before its verdict: the module ended the process" &&
             after.gauges == left.gauges,
         "a lost check's record: stopped, its 2 rows kept, the reason (\"%s\")", after.error.c_str());
  const std::string json = read_file(lost_json.c_str());
  expect(json.find("\"property\": \"imports\"") != std::string::npos &&
             json.find("\"error\": \"the check ended before its verdict: the module ended the process\"") !=
                 std::string::npos &&
             json.find("\"verdict\": \"not ready\"") != std::string::npos,
         "a lost check's --json file: its rows, the reason, not ready:\n%s", json.c_str());
  check_lost({1, 1000, lost_json, ""}, "module", "m.dll", "lost at once", "");
  expect(read_file(lost_json.c_str()).find("\"property\"") == std::string::npos,
         "a check lost before any record: no rows in its --json file:\n%s", read_file(lost_json.c_str()).c_str());
  return finish();
}
