// The notes (notes.h): the supervisor's shared notes hold, first, what is
// being tried (kTrying bytes), then the check's records, fields apart by
// 0x1F, records by 0x1E, a list's items by 0x1D.
#include "bench/battery/notes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/core/supervisor.h"

namespace {

constexpr size_t kTrying = 4096;

char* shared_notes() {
  WatchState* w = worker_watch();
  return w ? w->notes : nullptr;
}

std::vector<std::string> split(const std::string& text, char by) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at; (at = text.find(by, from)) != std::string::npos; from = at + 1)
    parts.push_back(text.substr(from, at - from));
  if (from < text.size()) parts.push_back(text.substr(from));
  return parts;
}

std::string encode_list(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& w : items) out += w + "\x1d";
  return out;
}

std::string encode_figures(const CheckFigures& figures) {
  std::string out;
  for (const auto& [name, value] : figures) {
    char v[32];
    std::snprintf(v, sizeof v, "%.17g", value);
    out += name + "\x1d" + v + "\x1d";
  }
  return out;
}

CheckFigures decode_figures(const std::string& text) {
  CheckFigures figures;
  const std::vector<std::string> f = split(text, '\x1d');
  for (size_t i = 0; i + 1 < f.size(); i += 2) figures.push_back({f[i], std::strtod(f[i + 1].c_str(), nullptr)});
  return figures;
}

}  // namespace

void CheckNotes::trying(const std::string& what) const {
  if (char* n = shared_notes()) {
    const size_t length = std::min(what.size(), kTrying - 1);
    std::memcpy(n, what.data(), length);
    n[length] = 0;
  }
}

void CheckNotes::write() const {
  char* n = shared_notes();
  if (!n) return;
  std::string text = "said\x1f" + std::to_string(said_) + "\x1eunder\x1f" + under_ + "\x1e";
  for (const auto& [name, value] : facts_) text += "fact\x1f" + name + "\x1f" + value + "\x1e";
  for (const auto& [step, f] : kept_)
    text += "step\x1f" + step + "\x1f" + std::to_string(int(f.result)) + "\x1f" + f.found + "\x1f" + f.fault +
            "\x1f" + encode_list(f.replay) + "\x1f" + encode_figures(f.figures) + "\x1e";
  if (text.size() >= sizeof(WatchState::notes) - kTrying) text.clear();  // too much: a new worker starts over
  std::memcpy(n + kTrying, text.c_str(), text.size() + 1);
  trying("");
}

void CheckNotes::read() {
  const char* n = shared_notes();
  const char* resumed = std::getenv("BENCH_RESUMED");
  const char* hung = std::getenv("BENCH_HUNG");
  if (!n || !resumed || !*resumed || !n[kTrying]) return;
  hung_ = hung ? hung : "";
  hung_trying_ = n;
  for (const std::string& record : split(n + kTrying, '\x1e')) {
    std::vector<std::string> f = split(record, '\x1f');
    f.resize(7);
    if (f[0] == "said") said_ = std::strtoul(f[1].c_str(), nullptr, 10);
    if (f[0] == "under" && !hung_.empty()) hung_step_ = f[1];
    if (f[0] == "fact") facts_.push_back({f[1], f[2]});
    if (f[0] == "step")
      kept_.push_back({f[1], {CheckRow::Result(std::atoi(f[2].c_str())), f[3], decode_figures(f[6]),
                              split(f[5], '\x1d'), f[4]}});
  }
}

const Found* CheckNotes::kept(const std::string& step) const {
  for (const auto& [name, found] : kept_)
    if (name == step) return &found;
  return nullptr;
}

void CheckNotes::keep(const std::string& step, const Found& found) {
  kept_.push_back({step, found});
  under_.clear();
  write();
}

void CheckNotes::under(const std::string& step) {
  under_ = step;
  write();
}

void CheckNotes::said(size_t lines) {
  said_ = lines;
  write();
}

void CheckNotes::set(const std::string& name, const std::string& value) {
  for (auto& fact : facts_)
    if (fact.first == name) return fact.second = value, write();
  facts_.push_back({name, value});
  write();
}

std::string CheckNotes::get(const std::string& name) const {
  for (const auto& [n, value] : facts_)
    if (n == name) return value;
  return "";
}

std::string encode_rows(const std::vector<CheckRow>& rows) {
  std::string text;
  for (const CheckRow& r : rows)
    text += r.name + "\x1f" + std::to_string(int(r.result)) + "\x1f" + r.found + "\x1f" + r.gauge + "\x1f" +
            encode_figures(r.figures) + "\x1f" + encode_list(r.replay) + "\x1f" + r.fault + "\x1f" + r.same_as +
            "\x1f" + r.module + "\x1e";
  return text;
}

std::vector<CheckRow> decode_rows(const std::string& text) {
  std::vector<CheckRow> rows;
  for (const std::string& record : split(text, '\x1e')) {
    std::vector<std::string> f = split(record, '\x1f');
    f.resize(9);
    rows.push_back({f[0], CheckRow::Result(std::atoi(f[1].c_str())), f[2], f[3], decode_figures(f[4]),
                    split(f[5], '\x1d'), f[6], f[7], f[8]});
  }
  return rows;
}
