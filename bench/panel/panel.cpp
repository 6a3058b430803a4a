// A panel window in one host: reading, loading, placing, drawing, clicking.
#include "bench/panel/panel.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace panel {
namespace {

constexpr int kLargest = 4096;        // a window's side in pixels, as the bench draws it
constexpr int kUnknownSize = 32;      // a gauge that cannot give its size, in units
constexpr uint32_t kFaultColour = 0xFF2020;
constexpr uint32_t kMissingColour = 0xFFB000;

std::string lower(std::string s) {
  for (char& c : s) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string file_name(const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); }

bool is_file(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// A coordinate as an int, held to a range no window reaches, so that an
// edge past the window stays past it.
int held(int64_t v) { return int(std::clamp<int64_t>(v, -(int64_t{1} << 30), int64_t{1} << 30)); }

// v * pixels / units to the nearest whole pixel (halves up), for any sign.
int to_pixels(int64_t v, int pixels, int units) {
  const int64_t n = 2 * v * pixels + units, d = 2 * int64_t(units);
  return held(n / d - (n % d < 0));
}

// A file as Windows tells files apart, however a panel.cfg names it: its
// full path in any case, with one kind of separator, without "." and ".."
// steps or doubled separators.
std::string file_key(const std::string& path) {
  char full[2 * MAX_PATH];
  const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  std::string whole = lower(n && n < sizeof full ? std::string(full, n) : path);
  std::replace(whole.begin(), whole.end(), '/', '\\');
  const size_t leading = whole.find_first_not_of('\\');
  std::string key = whole.substr(0, std::min<size_t>(leading, 2));  // "\\" of a share, "\\" of a root
  std::vector<std::string> steps;
  for (size_t from = leading; from < whole.size();) {
    const size_t to = std::min(whole.find('\\', from), whole.size());
    const std::string step = whole.substr(from, to - from);
    if (step == ".." && !steps.empty() && steps.back().back() != ':')
      steps.pop_back();
    else if (!step.empty() && step != "." && step != "..")
      steps.push_back(step);
    from = to + 1;
  }
  for (size_t i = 0; i < steps.size(); ++i) key += (i ? "\\" : "") + steps[i];
  return key;
}

// The pixel of a picture `own` wide shown at `at` of `shown`: the one under
// its centre.
int source_pixel(int at, int own, int shown) { return int((2 * int64_t(at) + 1) * own / (2 * int64_t(shown))); }

// Area scaling, along one side: the gauge pixels a window pixel covers and
// by how much. Window pixel `at` spans [at * own, (at + 1) * own) in units
// of which a gauge pixel i spans [i * shown, (i + 1) * shown); the shares
// add up to `own`.
struct Share {
  int pixel;
  int64_t weight;
};
void area_shares(int at, int own, int shown, std::vector<Share>& out) {
  out.clear();
  const int64_t from = int64_t(at) * own, to = from + own;
  for (int64_t i = from / shown; i < own && i * shown < to; ++i)
    if (const int64_t w = std::min(to, (i + 1) * shown) - std::max(from, i * shown); w > 0)
      out.push_back({int(i), w});
}

// A gauge's picture into its rectangle by area: each window pixel is the
// mean of the gauge pixels it covers, weighted by how much of each it
// covers, black ones showing what is under them (the background).
void draw_by_area(Image& out, const Slot& s) {
  const Image& picture = s.picture;
  const int width = s.right - s.left, height = s.bottom - s.top;
  const int64_t whole = int64_t(picture.width) * picture.height;
  std::vector<std::vector<Share>> columns(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) area_shares(x, picture.width, width, columns[size_t(x)]);
  std::vector<Share> rows;
  for (int y = std::max(s.top, 0); y < std::min(s.bottom, out.height); ++y) {
    area_shares(y - s.top, picture.height, height, rows);
    for (int x = std::max(s.left, 0); x < std::min(s.right, out.width); ++x) {
      int64_t red = 0, green = 0, blue = 0, covered = 0;
      for (const Share& row : rows)
        for (const Share& column : columns[size_t(x - s.left)]) {
          const uint32_t c = picture.at(column.pixel, row.pixel);
          if (!c) continue;  // black is transparent
          const int64_t w = row.weight * column.weight;
          red += (c >> 16 & 0xFF) * w, green += (c >> 8 & 0xFF) * w, blue += (c & 0xFF) * w, covered += w;
        }
      if (!covered) continue;
      const uint32_t under = out.at(x, y);
      const int64_t rest = whole - covered;
      auto mean = [&](int64_t sum, int shift) {
        return uint32_t((sum + int64_t(under >> shift & 0xFF) * rest + whole / 2) / whole) << shift;
      };
      out.at(x, y) = mean(red, 16) | mean(green, 8) | mean(blue, 0);
    }
  }
}

std::string pixels(int n) { return std::to_string(n) + (n == 1 ? " pixel" : " pixels"); }

// What of a gauge's rectangle lies outside a window of `width` x `height`
// pixels, in words; empty when it is all inside (an edge on the window's
// edge is inside).
std::string outside(const Slot& s, int width, int height) {
  const std::string rectangle = s.line.key + "'s rectangle (" + std::to_string(s.left) + ", " +
                                std::to_string(s.top) + " to " + std::to_string(s.right) + ", " +
                                std::to_string(s.bottom) + " in pixels)";
  const std::string window = "the " + std::to_string(width) + " x " + std::to_string(height) + " window";
  if (s.right <= 0 || s.bottom <= 0 || s.left >= width || s.top >= height)
    return rectangle + " lies wholly outside " + window + ": it is never seen";
  std::vector<std::string> past;
  if (s.left < 0) past.push_back(pixels(-s.left) + " past the left edge");
  if (s.top < 0) past.push_back(pixels(-s.top) + " past the top edge");
  if (s.right > width) past.push_back(pixels(s.right - width) + " past the right edge");
  if (s.bottom > height) past.push_back(pixels(s.bottom - height) + " past the bottom edge");
  if (past.empty()) return "";
  std::string reach;
  for (size_t i = 0; i < past.size(); ++i) reach += (i ? i + 1 == past.size() ? " and " : ", " : "") + past[i];
  return rectangle + " reaches " + reach + " of " + window + ": the host cuts it there";
}

}  // namespace

std::string Slot::label() const {
  return line.module + "!" + line.gauge + " (" + line.key + ", line " + std::to_string(line.line) + ")";
}

bool Panel::open(const std::string& cfg, std::optional<int> number, const std::string& gauges,
                 std::string& fatal) {
  cfg_path = cfg;
  gauges_dir = gauges.empty() ? folder_of(cfg) : gauges;
  PanelConfig config = read_panel_config_file(cfg);
  config_errors_ = config.errors;
  if (config.windows.empty()) {
    const bool unopened = config.errors.size() == 1 && config.errors[0] == "cannot open " + cfg;
    if (unopened) config_errors_.clear();
    fatal = unopened ? config.errors[0] : cfg + " has no [WindowNN] section";
    return false;
  }
  const Window* chosen = number ? config.window(*number) : &config.windows.front();
  if (!chosen) {
    config_errors_.clear();  // another window's are not this command's to say
    std::string have;
    for (const Window& w : config.windows) have += (have.empty() ? "" : ", ") + w.name;
    fatal = cfg + " has no [Window" + (*number < 10 ? "0" : "") + std::to_string(*number) +
            "] (its windows: " + have + ")";
    return false;
  }
  window = *chosen;
  // The errors of this window's section alone, and of any later section of
  // its number: another window's are not this one's to report.
  std::vector<std::string> own;
  for (const std::string& e : config_errors_) {
    const int at = std::atoi(e.c_str() + std::min(e.size(), cfg.size() + 1));
    if ((at >= window.line && at <= window.last_line) ||
        std::find(window.again.begin(), window.again.end(), at) != window.again.end())
      own.push_back(e);
  }
  config_errors_ = own;
  if (!window.file.empty()) {
    const std::string error = load_bitmap_file(background_path(), background_);
    if (!error.empty())
      background_error_ = cfg + ":" + std::to_string(window.line) + ": the window's bitmap (file=" +
                          window.file + "): " + error;
  }
  // One module for each file the lines name, however they name it.
  for (const GaugeLine& line : window.gauges) {
    const std::string found = find_module(line.module);
    const std::string key = file_key(found.empty() ? folder() + line.module : found);
    const auto known = std::find_if(modules.begin(), modules.end(), [&](const ModuleFile& m) { return m.key == key; });
    slots.push_back({.line = line, .module = size_t(known - modules.begin())});
    if (known == modules.end()) modules.push_back({.name = line.module, .key = key});
  }
  return true;
}

std::string Panel::background_path() const {
  return window.file.empty() ? "" : folder_of(cfg_path) + window.file;
}

std::string Panel::folder() const {
  std::string folder = gauges_dir;
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder;
}

std::string Panel::find_module(const std::string& name) const {
  for (const char* extension : {"", ".gau", ".dll"})
    if (is_file(folder() + name + extension)) return folder() + name + extension;
  return "";
}

const Hang* Panel::hang_at(const std::string& place) const {
  for (const Hang& h : hung)
    if (h.place == place) return &h;
  return nullptr;
}

void Panel::load(const Loader& loader) {
  loader_ = loader ? loader : [](Host& h, const std::string& path, const std::string&) { return h.load(path); };
  for (ModuleFile& file : modules) load_module(file);
  for (ModuleFile& file : modules) place_gauges(file);
  lay_out();
}

void Panel::unload() {
  for (Slot& s : slots) s.gauge = nullptr;
  for (ModuleFile& file : modules) {
    if (!file.module) continue;
    // Its module_deinit did not return before: it is not called again, and
    // the module stays loaded until the process ends.
    if (hang_at("unload " + file.key)) file.module->faulted = true;
    enter("unload " + file.key);
    host.unload(*file.module);
    file.module = nullptr;
  }
}

void Panel::reload(ModuleFile& file) {
  const size_t index = size_t(&file - modules.data());
  std::vector<Hang> kept;
  for (const Hang& h : hung) {
    const bool its_line = std::any_of(slots.begin(), slots.end(),
                                      [&](const Slot& s) { return s.module == index && h.place == place_of(s); });
    if (!its_line && h.place != "load " + file.key && h.place != "unload " + file.key) kept.push_back(h);
  }
  hung = kept;  // a new build: its calls are tried again
  for (Slot& s : slots)
    if (s.module == index) s = Slot{.line = s.line, .module = index};
  if (file.module) enter("unload " + file.key), host.unload(*file.module);
  file.module = nullptr;
  host.calls.clear();
  load_module(file);
  place_gauges(file);
  lay_out();
}

void Panel::load_module(ModuleFile& file) {
  file.error.clear();
  file.path = find_module(file.name);
  if (file.path.empty()) {
    file.error = "no module " + file.name + " in " + (gauges_dir.empty() ? "the current folder" : gauges_dir) +
                 " (tried " + file.name + ", " + file.name + ".gau and " + file.name + ".dll)";
    return;
  }
  if (const Hang* h = hang_at("load " + file.key)) {
    file.error = h->call;  // not loaded again: each of its gauges is outlined with it
    return;
  }
  enter("load " + file.key);
  const LoadResult loaded = loader_(host, file.path, file_name(file.path));
  if (loaded)
    file.module = loaded.module;
  else
    file.error = loaded.error;
}

// The gauges of one module at the lines naming them, in line order; a
// gauge already placed refuses the later lines.
void Panel::place_gauges(ModuleFile& file) {
  const size_t index = size_t(&file - modules.data());
  const Hang* deinit = hang_at("unload " + file.key);
  for (size_t i = 0; i < slots.size(); ++i) {
    Slot& slot = slots[i];
    if (slot.module != index) continue;
    const std::string at = cfg_path + ":" + std::to_string(slot.line.line) + ": " + slot.line.key;
    if (!file.module && hang_at("load " + file.key)) {
      slot.left_out = true;
      slot.faults.push_back(file.error);
      continue;
    }
    if (!file.module) {
      slot.problem = at + ": " + file.error;
      continue;
    }
    Gauge* gauge = file.module->find_gauge(slot.line.gauge);
    if (!gauge) {
      slot.problem = at + ": " + file.module->name + " has no gauge \"" + slot.line.gauge + "\" (its gauges: " +
                     file.module->gauge_names() + ")";
      continue;
    }
    const auto first = std::find_if(slots.begin(), slots.begin() + long(i), [&](const Slot& s) {
      return s.module == index && file.module->find_gauge(s.line.gauge) == gauge;
    });
    if (first != slots.begin() + long(i)) {
      slot.first_line = int(first - slots.begin()) + 1;
      slot.problem = at + " names " + slot.line.module + "!" + slot.line.gauge + " again, as " + first->line.key +
                     " on line " + std::to_string(first->line.line) +
                     " does: a module's records exist once in the process, so a gauge is on a window once; "
                     "it is drawn at line " + std::to_string(first->line.line) + " only";
      continue;
    }
    if (deinit) {  // said with the module's first gauge
      slot.faults.push_back(deinit->call);
      deinit = nullptr;
    }
    if (const Hang* h = hang_at(place_of(slot))) {
      slot.left_out = true;
      slot.faults.push_back(h->call);
      int width = 0, height = 0;
      if (gauge->picture_size(width, height)) slot.picture = Image(width, height);  // its size, nothing drawn
      continue;
    }
    slot.gauge = gauge;
    const size_t since = host.problems.size();
    enter(place_of(slot));
    gauge->check_records();
    gauge->install();
    host.calls.clear();
    take_faults(slot, since);
  }
}

void Panel::take_faults(Slot& slot, size_t since) {
  for (size_t i = since; i < host.problems.size(); ++i) slot.faults.push_back(host.problems[i]);
}

void Panel::place(Slot& slot) const {
  const Slot& sized = slot.first_line ? slots[size_t(slot.first_line - 1)] : slot;
  const int64_t own_w = sized.picture.width, own_h = sized.picture.height;
  int64_t w = kUnknownSize, h = kUnknownSize;
  if (slot.line.width) {
    w = *slot.line.width;
    h = slot.line.height ? *slot.line.height : own_w ? (2 * w * own_h + own_w) / (2 * own_w) : w;
  } else if (own_w) {
    w = own_w, h = own_h;
  }
  // The edges are mapped, not the size: gauges that meet in units meet in pixels.
  const int wide = background_.width, units_wide = window.size_mm ? window.size_mm->width : wide;
  const bool own_height = window.size_mm && window.size_mm->height;
  const int high = own_height ? background_.height : wide;
  const int units_high = own_height ? *window.size_mm->height : units_wide;
  auto x = [&](int64_t v) { return background_.pixels.empty() ? held(v) : to_pixels(v, wide, units_wide); };
  auto y = [&](int64_t v) { return background_.pixels.empty() ? held(v) : to_pixels(v, high, units_high); };
  slot.left = x(slot.line.x), slot.right = x(slot.line.x + w);
  slot.top = y(slot.line.y), slot.bottom = y(slot.line.y + h);
}

// The bitmap's size; without one, size_mm, and where that says nothing, as
// far as the gauges reach.
void Panel::size_window() {
  if (!background_.pixels.empty()) {
    width_ = background_.width, height_ = background_.height;
    return;
  }
  int right = 1, bottom = 1;
  for (const Slot& s : slots) right = std::max(right, s.right), bottom = std::max(bottom, s.bottom);
  const std::optional<Extent>& mm = window.size_mm;
  width_ = std::min(mm ? mm->width : right, kLargest);
  height_ = std::min(mm && mm->height ? *mm->height : bottom, kLargest);
}

// Each gauge's picture as it stands, and where it goes: before the first
// update, a click needs to know where the gauges are.
void Panel::lay_out() {
  for (Slot& s : slots) {
    if (!s.gauge) continue;
    const size_t since = host.problems.size();
    Image picture = compose(*s.gauge);
    if (!picture.pixels.empty()) s.picture = std::move(picture);
    take_faults(s, since);
    const char* nothing = "nothing to draw: the first element has no bitmap to draw";
    if (s.picture.pixels.empty() && std::find(s.faults.begin(), s.faults.end(), nothing) == s.faults.end())
      s.faults.push_back(nothing);
  }
  for (Slot& s : slots) place(s);
  size_window();
}

const Image& Panel::frame() {
  for (Slot& s : slots) {
    if (!s.gauge || s.gauge->module.faulted) continue;
    const size_t since = host.problems.size();
    enter(place_of(s));
    s.gauge->routine(Routine::Update);  // the callbacks run
    for (uint32_t token : s.gauge->variables_read())
      if (std::find(variables_.begin(), variables_.end(), token) == variables_.end()) variables_.push_back(token);
    host.calls.clear();
    take_faults(s, since);
  }
  lay_out();
  // Into the same pixels each frame: a fresh allocation this large costs
  // more than the frame's drawing where memory is emulated.
  Image& out = window_;
  if (out.width != width_ || out.height != height_) out = Image(width_, height_);
  if (background_.pixels.empty())
    std::fill(out.pixels.begin(), out.pixels.end(), 0);
  else
    std::copy(background_.pixels.begin(), background_.pixels.end(), out.pixels.begin());
  std::vector<int> columns;
  for (const Slot& s : slots) {
    if (!s.gauge || s.picture.pixels.empty()) continue;
    if (smooth) {
      draw_by_area(out, s);
      continue;
    }
    const int x0 = std::max(s.left, 0), x1 = std::min(s.right, width_);
    columns.clear();  // each column's gauge pixel, worked out once a frame
    for (int x = x0; x < x1; ++x) columns.push_back(source_pixel(x - s.left, s.picture.width, s.right - s.left));
    for (int y = std::max(s.top, 0); y < std::min(s.bottom, height_); ++y) {
      const uint32_t* row =
          &s.picture.pixels[size_t(source_pixel(y - s.top, s.picture.height, s.bottom - s.top)) * s.picture.width];
      for (int x = x0; x < x1; ++x)
        if (const uint32_t c = row[columns[size_t(x - x0)]]) out.at(x, y) = c;  // black is transparent
    }
  }
  for (const Slot& s : slots) {
    if (s.faulted())
      outline(out, s.left, s.top, s.right, s.bottom, kFaultColour, "fault");
    else if (!s.gauge)
      outline(out, s.left, s.top, s.right, s.bottom, kMissingColour, s.first_line ? "twice" : "missing");
  }
  return out;
}

std::string Panel::click(int x, int y) {
  for (size_t i = slots.size(); i-- > 0;) {
    Slot& s = slots[i];
    if (s.left_out && s.holds(x, y)) return s.label() + ": not called, a call into it did not return";
    if (!s.gauge || s.picture.pixels.empty() || !s.holds(x, y)) continue;
    const int gx = source_pixel(x - s.left, s.picture.width, s.right - s.left);
    const int gy = source_pixel(y - s.top, s.picture.height, s.bottom - s.top);
    const std::string where = s.label() + " at " + std::to_string(gx) + ", " + std::to_string(gy) + ": ";
    if (s.gauge->module.faulted) return where + "not called, its module faulted";
    const size_t since = host.problems.size();
    enter(place_of(s));
    const bool handled = s.gauge->click(gx, gy);
    take_faults(s, since);
    return where + (handled ? "handler called" : "no area");
  }
  return "no gauge";
}

std::vector<std::string> Panel::errors() const {
  std::vector<std::pair<int, std::string>> lines;
  for (const std::string& e : config_errors_)  // "panel.cfg:7: ..."
    lines.emplace_back(std::atoi(e.c_str() + std::min(e.size(), cfg_path.size() + 1)), e);
  if (!background_error_.empty()) lines.emplace_back(window.line, background_error_);
  for (const Slot& s : slots) {
    if (!s.problem.empty()) lines.emplace_back(s.line.line, s.problem);
    const Slot& sized = s.first_line ? slots[size_t(s.first_line - 1)] : s;
    if (sized.picture.pixels.empty() && !s.line.width) continue;  // a size guessed: no place to judge
    if (const std::string off = outside(s, width_, height_); !off.empty())
      lines.emplace_back(s.line.line, cfg_path + ":" + std::to_string(s.line.line) + ": " + off);
  }
  std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (auto& [line, text] : lines) out.push_back(std::move(text));
  return out;
}

bool Panel::faulted() const {
  return std::any_of(slots.begin(), slots.end(), [](const Slot& s) { return s.faulted(); });
}

int Panel::drawn() const {
  return int(std::count_if(slots.begin(), slots.end(), [](const Slot& s) { return s.gauge || s.left_out; }));
}

int Panel::gauge_lines() const { return int(slots.size()) + window.unread_gauges; }

}  // namespace panel
