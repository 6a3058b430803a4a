// The record's codec (check_state.h). Every field is visited in one order,
// by one function per type, for writing and for reading alike: a text is
// its length, ':', then its bytes as they are (any byte, a zero too); a
// number is written with 17 digits, so that it is read back to the bit; a
// list is its count, then its items. The record opens with its name and
// version, so that a file of anything else is not taken for one.
#include "bench/battery/check_state.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <type_traits>

#include "bench/core/supervisor.h"

namespace {

constexpr const char kMagic[] = "bench check state 1\n";

// A number's text is never longer than this ("-1.2345678901234567e-308").
constexpr size_t kLongestWord = 40;
// Lists no longer than this are taken as such: a count beyond it is a
// broken record, not a reason to reserve gigabytes.
constexpr uint64_t kMostItems = 1u << 20;

// The records visit() knows, apart from the texts, lists and pairs the
// codecs take themselves.
template <class T> struct is_record : std::is_class<T> {};
template <> struct is_record<std::string> : std::false_type {};
template <class T> struct is_record<std::vector<T>> : std::false_type {};
template <class A, class B> struct is_record<std::pair<A, B>> : std::false_type {};

template <class Codec> void visit(Codec& c, CheckStep& s) { c(s.kind), c(s.row), c(s.gauge); }
template <class Codec> void visit(Codec& c, Found& f) { c(f.result), c(f.found), c(f.figures), c(f.replay), c(f.fault); }
template <class Codec> void visit(Codec& c, CheckRow& r) {
  c(r.name), c(r.result), c(r.found), c(r.gauge), c(r.figures), c(r.replay), c(r.fault), c(r.same_as), c(r.module);
}
template <class Codec> void visit(Codec& c, TimedCalls& t) {
  c(t.count), c(t.median_ms), c(t.worst_ms), c(t.over), c(t.stalls), c(t.tenths), c(t.rises), c(t.first_ms),
      c(t.last_ms), c(t.per_update_ms);
}
template <class Codec> void visit(Codec& c, TimedOf& t) { c(t.gauge), c(t.timed); }
template <class Codec> void visit(Codec& c, panel::Hang& h) { c(h.place), c(h.call); }
template <class Codec> void visit(Codec& c, CheckState& s) {
  c(s.gauges), c(s.seconds), c(s.timeout_ms);
  c(s.said), c(s.under), c(s.kept), c(s.rows);
  c(s.moved), c(s.one_load), c(s.timed), c(s.hangs), c(s.unopened), c(s.run_files);
  c(s.end), c(s.error);
}

class Writer {
 public:
  std::string out = kMagic;
  void operator()(const std::string& text) { (out += std::to_string(text.size()) + ':') += text; }
  void operator()(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g ", v);  // "inf", "-inf" and "nan" as the C library reads them
    out += text;
  }
  template <class T>
  std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>> operator()(T v) {
    out += std::to_string(static_cast<long long>(v)) + ' ';
  }
  template <class T> void operator()(std::vector<T>& items) {
    (*this)(items.size());
    for (T& item : items) (*this)(item);
  }
  template <class A, class B> void operator()(std::pair<A, B>& p) { (*this)(p.first), (*this)(p.second); }
  template <class T> std::enable_if_t<is_record<T>::value> operator()(T& record) { visit(*this, record); }
};

class Reader {
 public:
  Reader(const std::string& bytes) : in_(bytes), at_(sizeof kMagic - 1) {
    ok = in_.compare(0, at_, kMagic) == 0;
  }
  bool ok;
  bool ended() const { return at_ == in_.size(); }

  void operator()(std::string& text) {
    const uint64_t length = whole(':');
    if (!ok || length > in_.size() - at_) return void(ok = false);
    text.assign(in_, at_, length);
    at_ += length;
  }
  void operator()(double& v) {
    const std::string word = until(' ');
    char* end = nullptr;
    v = std::strtod(word.c_str(), &end);
    if (word.empty() || *end) ok = false;
  }
  template <class T>
  std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>> operator()(T& v) {
    const std::string word = until(' ');
    char* end = nullptr;
    const long long n = std::strtoll(word.c_str(), &end, 10);
    if (word.empty() || *end) return void(ok = false);
    v = static_cast<T>(n);
  }
  template <class T> void operator()(std::vector<T>& items) {
    const uint64_t count = whole(' ');
    if (!ok || count > kMostItems) return void(ok = false);
    items.assign(count, T{});
    for (T& item : items) (*this)(item);
  }
  template <class A, class B> void operator()(std::pair<A, B>& p) { (*this)(p.first), (*this)(p.second); }
  template <class T> std::enable_if_t<is_record<T>::value> operator()(T& record) { visit(*this, record); }

 private:
  // The bytes up to `end`, taken with it; empty (and not ok) when there is none.
  std::string until(char end) {
    if (!ok) return "";
    const size_t limit = std::min(in_.size(), at_ + kLongestWord + 1);
    size_t stop = at_;
    while (stop < limit && in_[stop] != end) ++stop;
    if (stop == limit) return ok = false, "";
    std::string word = in_.substr(at_, stop - at_);
    at_ = stop + 1;
    return word;
  }
  uint64_t whole(char end) {
    const std::string word = until(end);
    if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos) return ok = false, 0;
    return std::strtoull(word.c_str(), nullptr, 10);
  }
  const std::string& in_;
  size_t at_;
};

}  // namespace

CheckStep row_step(const RowDef& row, size_t gauge) {
  const std::vector<const RowDef*>& rows = check_rows();
  uint32_t at = 0;
  while (at < rows.size() && rows[at] != &row) ++at;
  return {CheckStep::Row, at, uint32_t(gauge)};
}

std::string encode(const CheckState& state) {
  Writer w;
  w(const_cast<CheckState&>(state));  // visit() takes its record as it may fill it: the writer only reads
  return w.out;
}

bool decode(const std::string& bytes, CheckState& state) {
  Reader r(bytes);
  CheckState read;
  if (r.ok) r(read);
  if (!r.ok || !r.ended()) return false;
  state = std::move(read);
  return true;
}

bool write_state(const std::string& path, const CheckState& state) {
  const std::string bytes = encode(state);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

bool read_state(const std::string& path, CheckState& state) { return decode(read_file(path), state); }
