// The panel.cfg reader. Each line is read on its own: a line it cannot read
// gets one message and the rest of the file is still read.
#include "bench/panel/panel_config.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>

namespace panel {
namespace {

// Only space, tab and CR count as blank, so the CR of a CR LF line goes here; other whitespace
// stays in the text.
std::string_view trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Only ASCII A to Z are lowered; every other byte, UTF-8 included, is kept as it is.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// Everything from the first // or ; on is a comment.
std::string_view uncomment(std::string_view s) {
  // A missing marker gives npos, so with neither the whole line is kept; a ; inside a value, such
  // as a file name, also cuts the rest of that line.
  return s.substr(0, std::min(s.find("//"), s.find(';')));
}

// There is always at least one field: "" gives one empty field, and "a, b,,c" gives "a", "b", ""
// and "c", each trimmed.
std::vector<std::string_view> split(std::string_view s, char separator) {
  std::vector<std::string_view> fields;
  for (size_t at; (at = s.find(separator)) != s.npos; s.remove_prefix(at + 1))
    fields.push_back(trim(s.substr(0, at)));
  fields.push_back(trim(s));
  return fields;
}

std::optional<int> whole_number(std::string_view s) {
  int value = 0;
  // from_chars takes a leading '-' but no '+' or blanks, and a number too large for int is an
  // error, so it gives nullopt.
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  // The whole text must be the number: "12x" stops before the x and is refused.
  if (s.empty() || error != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// "window" and digits, in any case: the NN of [WindowNN].
std::optional<int> window_number(std::string_view section) {
  const std::string name = lower(section);
  // "window" alone is too short, and "Window Titles" fails the digit test below; "Window00" gives
  // 0.
  if (name.size() <= 6 || name.compare(0, 6, "window") != 0) return std::nullopt;
  if (!std::all_of(name.begin() + 6, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return whole_number(std::string_view(name).substr(6));
}

// The key must already be lowered; "gauge" with no digits is not a gauge key.
bool is_gauge_key(const std::string& key) {
  return key.size() > 5 && key.compare(0, 5, "gauge") == 0 &&
         std::all_of(key.begin() + 5, key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A key as the host tells keys apart: in any case, and a gauge line by its
// number (gauge1 is gauge01).
std::string key_identity(const std::string& key) {
  // Leading zeros go, so "gauge007" gives "gauge7", and "gauge00", with no other digit, gives
  // "gauge0".
  if (!is_gauge_key(key)) return key;
  const size_t digit = key.find_first_not_of('0', 5);
  return "gauge" + (digit == key.npos ? "0" : key.substr(digit));
}

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

class Reader {
 public:
  explicit Reader(const std::string& name) : name_(name) {}

  void line(int number, std::string_view text) {
    line_ = number;
    const std::string_view s = trim(uncomment(text));
    // Section headers come before the window test so that any other section still ends the window
    // before it.
    if (s.empty()) return;
    if (s.front() == '[') return section(s);
    // Lines before the first window or in other sections are not checked at all, even ones with no
    // =.
    if (!window_) return;  // outside the windows: the host's business
    const size_t equals = s.find('=');
    if (equals == s.npos || trim(s.substr(0, equals)).empty())
      return fail("expected key=value, not " + quoted(s) + " (is the = missing?)");
    const std::string_view written = trim(s.substr(0, equals));
    const std::string key = lower(written);
    const std::string_view value = trim(s.substr(equals + 1));
    // Other keys are passed over without the duplicate test.
    if (key != "file" && key != "size_mm" && !is_gauge_key(key)) return;
    if (!first_time(key, std::string(written))) {
      // A repeated gauge key is counted as unread, so gauge_lines can count every line.
      window_->unread_gauges += is_gauge_key(key);  // a gauge line all the same
      return;
    }
    if (key == "file") return file(value);
    if (key == "size_mm") return size_mm(value);
    const size_t errors = errors_.size();
    gauge(std::string(written), value);
    // gauge() adds at most one message, so a rise in the count means this line was not read.
    window_->unread_gauges += errors_.size() > errors;
  }

  PanelConfig finish() {
    // end_window stores last_line as line_ - 1, so raising line_ here makes that the file's real
    // last line.
    ++line_;  // past the last line, as a new section would be
    end_window();
    // end_window files its message at the section's line, out of order; stable_sort puts it in
    // place and keeps messages of the same line in the order they came.
    std::stable_sort(errors_.begin(), errors_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [number, what] : errors_)
      config_.errors.push_back(name_ + ":" + std::to_string(number) + ": " + what);
    return std::move(config_);
  }

 private:
  void fail(std::string what) { errors_.emplace_back(line_, std::move(what)); }

  // A window needs a size: its bitmap's or its own.
  void end_window() {
    // The message goes to the window's header line, not to where the section ends.
    if (window_ && window_->file.empty() && !window_->size_mm)
      errors_.emplace_back(window_->line, section_ + " needs file= (its bitmap) or size_mm= (its size)");
    if (window_) window_->last_line = line_ - 1;
    window_ = nullptr;
  }

  void section(std::string_view s) {
    end_window();
    // The window before is already ended and window_ stays null, so the lines that follow are
    // passed over.
    if (s.back() != ']') return fail("a section name needs its closing ]: " + quoted(s));
    const std::optional<int> number = window_number(trim(s.substr(1, s.size() - 2)));
    if (!number) return;  // another section: the host's business
    // On a repeat, emplace keeps the first entry, and its value is the first section's line.
    const auto [first, fresh] = windows_.emplace(*number, line_);
    if (!fresh) {
      // Its lines are passed over: the error belongs to the first one's report.
      for (Window& w : config_.windows)
        if (w.number == *number) w.again.push_back(line_);
      // window_ stays null, so this section's lines are skipped at the window test in line().
      return fail(std::string(s) + " again; the first is on line " + std::to_string(first->second) +
                  ", and the host reads that one only: the lines of this one are passed over");
    }
    config_.windows.push_back({.line = line_, .number = *number, .name = std::string(s)});
    // The pointer holds until the next push_back, which only comes after end_window has cleared
    // it.
    window_ = &config_.windows.back();
    section_ = s;
    keys_.clear();
  }

  // Each key once in a window: the host would take only one of them.
  bool first_time(const std::string& key, const std::string& written) {
    // Through key_identity, gauge1 after gauge01 is a repeat.
    const auto [first, fresh] = keys_.emplace(key_identity(key), std::pair(line_, written));
    if (!fresh) {
      const auto& [line, first_written] = first->second;
      std::string what = written + (lower(first_written) == key ? "" : " is " + first_written) +
                         " again; the first is on line " + std::to_string(line);
      if (is_gauge_key(key)) what += " (each gauge line needs its own number)";
      fail(what);
    }
    return fresh;
  }

  void file(std::string_view value) {
    if (value.empty()) return fail("file= names no bitmap");
    window_->file = value;
  }

  void size_mm(std::string_view value) {
    const std::vector<std::string_view> fields = split(value, ',');
    std::vector<int> sizes;
    for (std::string_view f : fields)
      if (const std::optional<int> n = whole_number(f); n && *n > 0 && *n <= kMostUnits) sizes.push_back(*n);
    // "640," gives two fields but one number, so it fails, and an empty value fails the same way;
    // on success sizes holds at least one entry.
    if (fields.size() > 2 || sizes.size() != fields.size())
      return fail("size_mm needs a width and, if you like, a height, whole numbers from 1 to " +
                  std::to_string(kMostUnits) + " (size_mm=640,240): " + quoted(value));
    window_->size_mm = Extent{sizes[0], sizes.size() == 2 ? std::optional(sizes[1]) : std::nullopt};
  }

  void gauge(const std::string& key, std::string_view value) {
    const std::vector<std::string_view> fields = split(value, ',');
    // The key is passed as written, so messages and GaugeLine::key keep the pilot's spelling.
    if (fields.size() < 3) return fail(key + " needs module!gauge, x, y: " + quoted(value));
    if (fields.size() > 5)
      return fail(key + " has " + std::to_string(fields.size()) +
                  " values; it takes module!gauge, x, y, width, height: " + quoted(value));
    const std::string_view names = fields[0];
    const size_t bang = names.find('!');
    // Exactly one '!', with text on both sides: "!g", "m!" and "m!g!h" are all refused.
    if (bang == names.npos || bang == 0 || bang + 1 == names.size() ||
        names.find('!', bang + 1) != names.npos)
      return fail(key + " names " + quoted(names) + ", not module!gauge");
    GaugeLine g{.line = line_, .key = key, .module = std::string(names.substr(0, bang)),
                .gauge = std::string(names.substr(bang + 1))};
    // Indexed by field position; field 0 is the names, so "" is never used.
    static constexpr const char* kWhat[] = {"", "x", "y", "width", "height"};
    int numbers[5] = {};
    for (size_t i = 1; i < fields.size(); ++i) {
      const std::optional<int> n = whole_number(fields[i]);
      if (!n) return fail(key + ": " + kWhat[i] + " is not a whole number: " + quoted(fields[i]));
      // A width or height of 0 or less is reported before the range check.
      if (i >= 3 && *n <= 0)
        return fail(key + ": " + kWhat[i] + " must be more than 0, not " + std::to_string(*n));
      if (*n > kMostUnits || *n < -kMostUnits)
        return fail(key + ": " + kWhat[i] + " is " + std::to_string(*n) + "; the bench takes " +
                    (i >= 3 ? "1" : std::to_string(-kMostUnits)) + " to " + std::to_string(kMostUnits));
      numbers[i] = *n;
    }
    g.x = numbers[1];
    g.y = numbers[2];
    // "m!g, 400, 130, 63" sets width 63 and leaves height absent, so the height keeps the gauge's
    // aspect.
    if (fields.size() > 3) g.width = numbers[3];
    if (fields.size() > 4) g.height = numbers[4];
    window_->gauges.push_back(std::move(g));
  }

  std::string name_;
  int line_ = 0;
  PanelConfig config_;
  Window* window_ = nullptr;          // the section being read, if a window
  std::string section_;               // its name as written, "[Window00]"
  std::map<int, int> windows_;        // window number: line of its section
  std::map<std::string, std::pair<int, std::string>> keys_;  // in this window, by key_identity: line, as written
  std::vector<std::pair<int, std::string>> errors_;
};

}  // namespace

const Window* PanelConfig::window(int number) const {
  // Repeated sections are never added, so a number matches one window at most.
  for (const Window& w : windows)
    if (w.number == number) return &w;
  return nullptr;
}

PanelConfig read_panel_config(std::string_view text, const std::string& name) {
  // The byte-order mark is only looked for at the very start of the text.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // UTF-8 byte-order mark
  Reader reader(name);
  int number = 1;
  // Each piece before a '\n' is one line, numbered from 1; the text after the last '\n' is line
  // number too, empty when the file ends with a newline.
  for (size_t end; (end = text.find('\n')) != text.npos; text.remove_prefix(end + 1))
    reader.line(number++, text.substr(0, end));
  reader.line(number, text);
  return reader.finish();
}

PanelConfig read_panel_config_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The message carries no file:line prefix and there are no windows, so ok() is false.
  if (!in) return PanelConfig{.errors = {"cannot open " + path}};
  // Binary mode keeps CR bytes; trim removes them from each line.
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return read_panel_config(text, path);
}

}  // namespace panel
