// bench check MODULE[!GAUGE] [--seconds N] [--json FILE]: is a gauge module
// ready to hand to pilots? One line per property (the rows are listed in
// bench/battery/module_check.cpp), each PASS, WARN or FAIL with what was
// found (for a FAIL the first input that shows it, as a bench dump command
// line where there is one), then the verdict; with --json FILE, the rows
// and the verdict for a program too.
//
// Exit status 0 when nothing failed, 1 when something did, 2 when the file
// is not a gauge module.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/battery/module_check.h"
#include "bench/commands/command.h"

namespace {

// The "error" of a file whose check has not reached its verdict.
constexpr const char* kUnfinished = "the check ended before its verdict";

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

std::string json_number(double v) {
  if (!std::isfinite(v)) return "null";
  char s[32];
  std::snprintf(s, sizeof s, "%.15g", v);
  return s;
}


// The whole file, written again each time: the rows so far, the counts, and
// either the verdict they make or why the check ended without one (then
// the verdict is "not ready", whatever the rows say).
bool write_json(const std::string& path, const std::string& module, const std::vector<CheckRow>& rows,
                const std::string& error) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  int failed = 0, warned = 0;
  for (const CheckRow& r : rows) failed += r.result == CheckRow::Fail, warned += r.result == CheckRow::Warn;
  std::fprintf(f, "{\n  \"bench\": %s,\n  \"module\": %s,\n  \"rows\": [\n", json_string(BENCH_VERSION).c_str(),
               json_string(module).c_str());
  for (size_t i = 0; i < rows.size(); ++i) {
    const CheckRow& r = rows[i];
    std::string figures, replay = "null";
    for (const auto& [name, value] : r.figures)
      figures += (figures.empty() ? "" : ", ") + json_string(name) + ": " + json_number(value);
    if (!r.replay.empty()) {
      std::string arguments;
      for (const std::string& a : r.replay) arguments += (arguments.empty() ? "" : ", ") + json_string(a);
      replay = "{\"command\": " + json_string(bench_command_line(r.replay)) + ", \"arguments\": [" + arguments + "]}";
    }
    const std::string gauge = r.gauge.empty() ? "" : "\"gauge\": " + json_string(r.gauge) + ", ";
    std::fprintf(f, "    {\"property\": %s, %s\"result\": \"%s\", \"found\": %s, \"figures\": {%s}, "
                 "\"replay\": %s, \"fault\": %s, \"same_fault_as\": %s}%s\n", json_string(r.name).c_str(),
                 gauge.c_str(), CheckRow::kNames[r.result], json_string(r.found).c_str(), figures.c_str(),
                 replay.c_str(), r.fault.empty() ? "null" : json_string(r.fault).c_str(),
                 r.same_as.empty() ? "null" : json_string(r.same_as).c_str(), i + 1 < rows.size() ? "," : "");
  }
  std::fprintf(f, "  ],\n  \"failed\": %d,\n  \"warnings\": %d,\n  \"error\": %s,\n  \"verdict\": \"%s\"\n}\n", failed,
               warned, error.empty() ? "null" : json_string(error).c_str(),
               failed || !error.empty() ? "not ready" : "ready");
  return std::fclose(f) == 0;
}

}  // namespace

void check_json_lost(const std::string& path, const std::string& module, const std::string& why) {
  // The worker wrote the file again after each row: those rows stay.
  FILE* f = std::fopen(path.c_str(), "r");
  std::string text;
  if (f) {
    char block[4096];
    for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) text.append(block, n);
    std::fclose(f);
  }
  // The worker's file ends with its error and verdict: the reason goes
  // there. A file the worker had not begun gets no rows.
  const std::string marker = "\n  \"error\": ", error = std::string(kUnfinished) + ": " + why;
  const size_t at = text.rfind(marker);
  if (at == std::string::npos) {
    GaugeName named;
    gauge_name_problem(module, named);
    write_json(path, named.module, {}, error);
    return;
  }
  text.replace(at, std::string::npos, marker + json_string(error) + ",\n  \"verdict\": \"not ready\"\n}\n");
  if ((f = std::fopen(path.c_str(), "w"))) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
}

int command_check(int, char** argv, const Options& options) {
  auto unwritable = [&] {
    std::fprintf(stderr, "error: cannot write the --json file %s: %s\n", options.json.c_str(), std::strerror(errno));
    return 2;
  };
  GaugeName named;
  const std::string wrong_name = gauge_name_problem(argv[2], named);
  // The file is written at every end, and first of all: a path it cannot
  // write is found before the run, and an older file never stands for this
  // check. Until the verdict it says the check has not ended.
  const bool json = !options.json.empty();
  if (json && !write_json(options.json, named.module, {}, wrong_name.empty() ? kUnfinished : wrong_name))
    return unwritable();
  if (!wrong_name.empty()) return std::fprintf(stderr, "error: %s\n", wrong_name.c_str()), 2;
  std::vector<CheckRow> rows;
  int status = 0;
  std::string error;
  CheckSettings settings{options.seconds, options.timeout_ms, nullptr};
  if (json) settings.on_row = [&](const std::vector<CheckRow>& so_far) {
    write_json(options.json, named.module, so_far, kUnfinished);
  };
  if (!check_module(named.module, named.gauge, settings, rows, status, error)) {
    std::fprintf(stderr, "error: %s\n", error.c_str());
    if (json) write_json(options.json, named.module, rows, error);
    return status;
  }
  const int verdict = print_verdict(rows);
  if (json && !write_json(options.json, named.module, rows, "")) return unwritable();
  return verdict;
}
