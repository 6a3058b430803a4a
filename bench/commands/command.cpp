/*
 * Shared helpers for the bench's commands: splitting MODULE[!GAUGE], loading a module into a host
 * and installing its gauges, applying the command line's arguments to the host in order,
 * suggesting a near variable name for a misspelt one, and printing readings and faults. A command
 * usually calls open_gauge or open_gauges first, which leave the exit status in `status` on
 * failure, then apply_arguments, then print_readings and report_faults. The exit status
 * report_faults returns is 1 when the host holds any problem and 0 otherwise.
 */
#include "bench/commands/command.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/battery/fpu_states.h"

// Copies characters until `max` or the first NUL, whichever comes first; quotes inside the text
// are copied as they are.
std::string quoted(const char* s, size_t max) {
  std::string out = "\"";
  for (size_t i = 0; i < max && s[i]; ++i) out += s[i];
  return out + "\"";
}

// Only a '!' after the last folder separator splits the name: "dir/m.gau!x" gives module
// "dir/m.gau" and gauge "x", while "a!b\m.gau" is all module.
std::string gauge_name_problem(const std::string& argument, GaugeName& named) {
  const size_t folder = argument.find_last_of("/\\");
  const size_t bang = argument.rfind('!');
  const bool has_gauge = bang != std::string::npos && (folder == std::string::npos || bang > folder);
  named = {argument.substr(0, has_gauge ? bang : argument.size()), has_gauge ? argument.substr(bang + 1) : ""};
  // "m.gau!" fails for the empty gauge after the '!', and "!x" fails for its empty module.
  if (!named.module.empty() && (!has_gauge || !named.gauge.empty())) return "";
  return "\"" + argument + "\" names no " + (named.module.empty() ? "module" : "gauge after the '!'") +
         "; write MODULE or MODULE!GAUGE";
}

bool parse_gauge_name(const std::string& argument, GaugeName& named) {
  const std::string problem = gauge_name_problem(argument, named);
  if (!problem.empty()) std::fprintf(stderr, "error: %s\n", problem.c_str());
  return problem.empty();
}

namespace {

// `one` goes to gauge_choice_error, which decides whether a module of several gauges needs a gauge
// named.
std::vector<Gauge*> open(Host& host, const std::string& argument, const Options& options, int& status,
                         bool one) {
  GaugeName named;
  if (!parse_gauge_name(argument, named)) {
    status = 2;
    return {};
  }
  host.timeout_ms = options.timeout_ms;
  const LoadResult loaded = host.load(named.module);
  // A fault while loading prints the verdict line and exits 1, unlike the other load failures,
  // which exit 2.
  if (loaded.status == LoadResult::Faulted) {
    std::printf("fault: %s\nFAULTS FOUND\n", loaded.error.c_str());
    status = 1;
  } else if (!loaded) {
    std::fprintf(stderr, "error: %s\n", loaded.error.c_str());
    status = 2;
  }
  if (!loaded) return {};
  if (const std::string why = loaded.module->gauge_choice_error(named.gauge, one, named.module); !why.empty()) {
    std::fprintf(stderr, "error: %s\n", why.c_str());
    status = 2;
    return {};
  }
  // The gauges --with names, beside the one named.
  std::vector<Gauge*> beside;
  // Splits --with on commas; the `<=` also checks an empty last piece, so "a," passes "" to
  // gauge_choice_error. For "a,b": at 0 gives "a", at 2 gives "b", then at 4 ends the loop.
  for (size_t at = 0, comma; at <= options.with.size() && !options.with.empty(); at = comma + 1) {
    comma = std::min(options.with.find(',', at), options.with.size());
    const std::string name = options.with.substr(at, comma - at);
    // With no MODULE!GAUGE named, any --with is refused.
    const std::string why = named.gauge.empty()
                                ? "--with installs gauges beside the one named as MODULE!GAUGE; name one"
                                : loaded.module->gauge_choice_error(name, false, named.module);
    if (!why.empty()) {
      std::fprintf(stderr, "error: %s\n", why.c_str());
      status = 2;
      return {};
    }
    beside.push_back(loaded.module->find_gauge(name));
  }
  std::vector<Gauge*> gauges;
  if (!named.gauge.empty()) gauges.push_back(loaded.module->find_gauge(named.gauge));
  else
    for (const std::unique_ptr<Gauge>& g : loaded.module->gauges) gauges.push_back(g.get());
  // Installs in the module's own gauge order, not the order named; the --with gauges are installed
  // but not returned.
  for (const std::unique_ptr<Gauge>& g : loaded.module->gauges)  // in Linkage's order, as the host installs
    if (std::find(gauges.begin(), gauges.end(), g.get()) != gauges.end() ||
        std::find(beside.begin(), beside.end(), g.get()) != beside.end()) {
      g->check_records();
      g->install();
    }
  return gauges;
}

}  // namespace

std::vector<Gauge*> open_gauges(Host& host, const std::string& argument, const Options& options, int& status) {
  return open(host, argument, options, status, false);
}

Gauge* open_gauge(Host& host, const std::string& argument, const Options& options, int& status) {
  // Only the first gauge is returned; with `one` set, gauge_choice_error has already refused a
  // module of several gauges given without a gauge name.
  const std::vector<Gauge*> gauges = open(host, argument, options, status, true);
  return gauges.empty() ? nullptr : gauges[0];
}

std::string known_variables() {
  std::string s;
  for (const HostVariableInfo& v : host_variables())
    s += std::string("  ") + v.name + " (" + std::to_string(v.token) + "): " + v.unit + "\n";
  return s + "  or any token number from 1 to " + std::to_string(kHighestToken) + "\n";
}

namespace {

// Edits from one word to the other, in any case: a letter put in, left out,
// changed, or two side by side swapped.
size_t edits(const std::string& a, const std::string& b) {
  // This is the optimal-string-alignment distance, with letters compared after tolower. "ab" to
  // "BA" is 1 edit, because the swap costs one.
  const auto low = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (low(a[i - 1]) != low(b[j - 1]))});
      // A transposition is counted only when the two swapped letters match crosswise.
      if (i > 1 && j > 1 && low(a[i - 1]) == low(b[j - 2]) && low(a[i - 2]) == low(b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

}  // namespace

std::string no_such_variable(const std::string& name) {
  // A slip of a letter or two in a known name is the likeliest.
  const HostVariableInfo* nearest = nullptr;
  // Names of six letters or more accept at most 2 edits, shorter names at most 1. Because the test
  // is `<`, the first closest name found wins a tie.
  size_t fewest = name.size() >= 6 ? 3 : 2;
  for (const HostVariableInfo& v : host_variables())
    if (const size_t n = edits(name, v.name); n < fewest) fewest = n, nearest = &v;
  // With no name near enough, every known name is listed instead.
  if (nearest) return "no host variable \"" + name + "\" (did you mean " + nearest->name + "?)";
  std::string names;
  for (const HostVariableInfo& v : host_variables()) names += std::string(names.empty() ? "" : ", ") + v.name;
  return "no host variable \"" + name + "\" (by name: " + names + "; or a token number from 1 to " +
         std::to_string(kHighestToken) + ")";
}

std::string click_outside(const Gauge& gauge, int x, int y) {
  int width = 0, height = 0;
  // When picture_size fails, any point is accepted. For 63 x 63, x from 0 to 62 is inside and x=63
  // is refused.
  if (!gauge.picture_size(width, height) || (x >= 0 && y >= 0 && x < width && y < height)) return "";
  char s[120];
  std::snprintf(s, sizeof s, "outside the gauge's %d x %d pixels (x from 0 to %d, y from 0 to %d)", width,
                height, width - 1, height - 1);
  return s;
}

bool is_picture_name(std::string name) {
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  // The length test of at least 5 needs a character before the extension, so ".png" alone is
  // refused.
  return name.size() >= 5 && (!name.compare(name.size() - 4, 4, ".png") || !name.compare(name.size() - 4, 4, ".bmp"));
}

namespace {

// What the host holds that no host would: a signalling NaN under a control
// word that unmasks "invalid" (fpu_states.h), for a person; or empty.
std::string unheld_pair(const Host& host) {
  // Under a control word that holds signalling NaNs, any variable value is allowed.
  if (holds_signalling_nans(host.control_word)) return "";
  for (uint32_t token = 1; token <= kHighestToken; ++token) {
    if (!signalling_nan(host.variables[token])) continue;
    const std::string name = variable_label(token);
    char s[400];
    // Only the first such variable is reported. OR-ing in bit 0, the x87 invalid-operation mask,
    // suggests the fixed word: 0x027E becomes 0x027F.
    std::snprintf(s, sizeof s, "%s is a signalling NaN while fpu=0x%04X unmasks the invalid-operation "
                  "exception: no host hands a gauge that pair (its own x87 would trap on the value first), "
                  "and check never tries it; mask invalid (fpu=0x%04X) or give %s=nan", name.c_str(),
                  host.control_word, host.control_word | 1, name.c_str());
    return s;
  }
  return "";
}

}  // namespace

bool apply_arguments(Gauge& gauge, int argc, char** argv, int first, const std::function<void()>& update) {
  // A point outside the picture is refused; otherwise the route reports whether gauge.click found
  // an area.
  const ClickRoute click = [&](int x, int y, std::string& refused) -> std::string {
    refused = click_outside(gauge, x, y);
    return refused.empty() && gauge.click(x, y) ? "handler called" : "no area";
  };
  // This overload always supplies an update, the gauge's Update routine by default, so updates=N
  // is never refused here.
  return apply_arguments(gauge.host, click, argc, argv, first,
                         update ? update : std::function<void()>([&] { gauge.routine(Routine::Update); }));
}

bool apply_arguments(Host& host, const ClickRoute& click, int argc, char** argv, int first,
                     const std::function<void()>& update) {
  for (int i = first; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t eq = arg.find('=');
    // Only the keyword test uses the lowercased name; the variable lookup below uses the
    // argument's own case.
    std::string name = eq == std::string::npos ? arg : arg.substr(0, eq);
    const std::string text = eq == std::string::npos ? "" : arg.substr(eq + 1);
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    auto wrong = [&](const std::string& why) {
      std::fprintf(stderr, "error: argument %d, \"%s\": %s\n", i - first + 1, arg.c_str(), why.c_str());
      return false;
    };
    uint32_t token = 0;
    double value = 0;
    int x = 0, y = 0, used = 0;
    // An argument without '=' stops the whole run; no later argument is applied.
    if (eq == std::string::npos)
      return wrong("expected VARIABLE=NUMBER, click=X,Y, fpu=CONTROL or updates=N");
    if (name == "click") {
      // The check on `used` (%n) rejects trailing text: "31,31x" scans two numbers but is refused.
      if (std::sscanf(text.c_str(), "%d,%d%n", &x, &y, &used) != 2 || used != int(text.size()))
        return wrong("a click takes two whole pixels, as click=31,31");
      std::string refused;
      const std::string did = click(x, y, refused);
      if (!refused.empty()) return wrong(refused);
      std::printf("click at %d, %d: %s\n", x, y, did.c_str());
    } else if (name == "updates") {
      char* end = nullptr;
      long n = std::strtol(text.c_str(), &end, 10);
      if (!update) return wrong("updates=N is for dump and draw");
      if (text.empty() || *end || n < 1 || n > kMostUpdates)
        return wrong("updates=N takes a whole number of updates from 1 to " + std::to_string(kMostUpdates));
      // Stops early once any update adds a problem: with updates=100 and a fault in the third
      // update, three updates run.
      for (const size_t before = host.problems.size(); n-- > 0 && host.problems.size() == before;) update();
    } else if (name == "fpu") {
      char* end = nullptr;
      // Base 16 also accepts a "0x" prefix; any value above 0xFFFF is refused.
      const unsigned long control = std::strtoul(text.c_str(), &end, 16);
      if (text.empty() || *end || control > 0xFFFF)
        return wrong("the host's x87 control word for the calls that follow, in hexadecimal, as fpu=0x027F");
      host.control_word = uint16_t(control);
    } else if (!parse_variable(arg.substr(0, eq), token)) {
      // An out-of-range token number is reported before any name suggestion.
      const std::string range = token_out_of_range(arg.substr(0, eq));
      if (!range.empty()) return wrong(range);
      return wrong(no_such_variable(arg.substr(0, eq)) + "; see --help");
    } else if (!parse_number(text, value)) {
      return wrong("\"" + text + "\" is not a number");
    } else {
      host.set_variable(token, value);
    }
    // The check runs after every argument, so a signalling NaN with an unmasked invalid operation
    // is refused at whichever of the two comes second.
    if (const std::string pair = unheld_pair(host); !pair.empty()) return wrong(pair);
  }
  return true;
}

void print_readings(const Gauge& b) {
  std::printf("callbacks after one update:\n");
  for (const Reading& r : b.readings) {
    // Slider axis 0 is labelled x and any other axis y.
    std::printf("  %s: ",
                r.element->element_type == Needle   ? "needle"
                : r.element->element_type == String ? "text"
                : r.axis == 0                       ? "slider x"
                                                    : "slider y");
    // A faulted call has no value to show, so only the note is printed.
    if (r.call.faulted) {
      std::printf("did not finish (see the faults)\n");
      continue;
    }
    // The %.17g format prints enough digits to tell any two doubles apart.
    std::printf("returned %.17g", r.call.st0_double());
    // Written text is shown up to 64 characters.
    if (r.element->element_type == String) std::printf(", wrote %s", quoted(r.text.c_str(), 64).c_str());
    if (r.overflow) std::printf(" (OUTSIDE ITS BUFFER)");
    if (r.element->element_type == Slider && r.axis == 0)
      std::printf(", image_flags 0x%X", r.element->image_flags);
    std::printf("\n");
  }
}

int report_faults(const Host& host) {
  // Notes are printed but never change the exit status; only problems make it 1.
  for (const std::string& n : host.notes) std::printf("note: %s (not a fault: hosts do not look)\n", n.c_str());
  for (const std::string& p : host.problems) std::printf("fault: %s\n", p.c_str());
  std::printf("%s\n", host.problems.empty() ? "no faults" : "FAULTS FOUND");
  return host.problems.empty() ? 0 : 1;
}

