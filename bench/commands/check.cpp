// bench check MODULE[!GAUGE] [--seconds N] [--json FILE]: is a gauge module
// ready to hand to pilots? One line per property (the rows are listed in
// bench/battery/module_check.cpp), each PASS, WARN or FAIL with what was
// found (for a FAIL the first input that shows it, as a bench dump command
// line where there is one), then the verdict; with --json FILE, the rows
// and the verdict for a program too.
//
// Exit status 0 when nothing failed, 1 when something did, 2 when the file
// is not a gauge module.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/battery/module_check.h"
#include "bench/commands/command.h"

namespace {

std::string json_string(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\', out += c;
    else if (static_cast<unsigned char>(c) < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else out += c;
  }
  return out + "\"";
}

}  // namespace

int command_check(int, char** argv, const Options& options) {
  GaugeName named;
  if (!parse_gauge_name(argv[2], named)) return 2;
  std::vector<CheckRow> rows;
  int status = 0;
  if (!check_module(named.module, named.gauge, {options.seconds, options.timeout_ms}, rows, status)) return status;
  const int verdict = print_verdict(rows);
  int failed = 0, warned = 0;
  for (const CheckRow& r : rows) failed += r.result == CheckRow::Fail, warned += r.result == CheckRow::Warn;
  if (!options.json.empty()) {
    FILE* f = std::fopen(options.json.c_str(), "w");
    if (!f) {
      std::fprintf(stderr, "error: cannot write %s\n", options.json.c_str());
      return 2;
    }
    std::fprintf(f, "{\n  \"module\": %s,\n  \"rows\": [\n", json_string(named.module).c_str());
    for (size_t i = 0; i < rows.size(); ++i)
      std::fprintf(f, "    {\"property\": %s, %s\"result\": \"%s\", \"found\": %s}%s\n",
                   json_string(rows[i].name).c_str(),
                   rows[i].gauge.empty() ? "" : ("\"gauge\": " + json_string(rows[i].gauge) + ", ").c_str(),
                   CheckRow::kNames[rows[i].result], json_string(rows[i].found).c_str(),
                   i + 1 < rows.size() ? "," : "");
    std::fprintf(f, "  ],\n  \"failed\": %d,\n  \"warnings\": %d,\n  \"verdict\": \"%s\"\n}\n",
                 failed, warned, failed ? "not ready" : "ready");
    std::fclose(f);
  }
  return verdict;
}
