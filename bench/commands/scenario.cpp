#include "bench/commands/scenario.h"

#include "bench/commands/command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "bench/draw/picture.h"

namespace {

// NAME, shown as `shown`, is no host variable: a token number out of range,
// or a name the bench does not know.
std::string unknown_variable(const std::string& name, const std::string& shown) {
  const std::string range = token_out_of_range(name);
  return !range.empty() ? range : "unknown variable " + shown + "; the bench knows\n" + known_variables();
}

// Variables as a frame's label shows them, in units a person reads where
// the bench knows them, raw otherwise.
std::string values_label(const std::vector<std::pair<uint32_t, double>>& values) {
  std::string label;
  for (const auto& [token, v] : values) {
    if (!label.empty()) label += ' ';
    const std::string person = for_people(token, v);
    if (!person.empty()) {
      label += person;
    } else {
      char raw[64];
      std::snprintf(raw, sizeof raw, "%s=%.6g", variable_label(token).c_str(), std::fabs(v) < 1e-9 ? 0.0 : v);
      label += raw;
    }
  }
  return label;
}

}  // namespace

bool run_scenario(Gauge& b, const std::string& file, const std::string& out_dir, int scale,
                  std::string& error) {
  std::ifstream in(file);
  if (!in) return error = "cannot open scenario " + file, false;
  CreateDirectoryA(out_dir.c_str(), nullptr);  // may be there already
  // A clean set of frames: none left from an earlier, longer run.
  WIN32_FIND_DATAA found;
  HANDLE old = FindFirstFileA((out_dir + "/frame_*.png").c_str(), &found);
  if (old != INVALID_HANDLE_VALUE) {
    do DeleteFileA((out_dir + "/" + found.cFileName).c_str());
    while (FindNextFileA(old, &found));
    FindClose(old);
  }
  DeleteFileA((out_dir + "/sheet.png").c_str());
  DeleteFileA((out_dir + "/fps.txt").c_str());

  std::vector<Image> frames;
  std::vector<std::string> labels;
  int fps = 4;
  // The variables set so far, in the order first set: what a draw step
  // without a label of its own shows.
  std::vector<uint32_t> named;
  auto remember = [&](uint32_t token) {
    if (std::find(named.begin(), named.end(), token) == named.end()) named.push_back(token);
  };
  auto draw = [&](const std::string& label) {
    b.routine(Routine::Update);  // the callbacks run
    frames.push_back(scaled(compose(b), scale));
    labels.push_back(label);
    char name[32];
    std::snprintf(name, sizeof name, "frame_%03d.png", int(frames.size()));
    std::printf("%s  %s\n", name, label.c_str());
    return write_image(frames.back(), out_dir + "/" + name);
  };

  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);  // a UTF-8 mark, as Notepad saves
    const std::string where = file + ":" + std::to_string(number) + ": ";
    line = line.substr(0, line.find('#'));  // a comment, whole-line or trailing
    std::istringstream words(line);
    std::string verb;
    if (!(words >> verb)) continue;
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    if (verb == "set") {
      uint32_t token;
      double value;
      if (args.size() != 2) return error = where + "expected: set VARIABLE VALUE", false;
      if (!parse_variable(args[0], token)) return error = where + unknown_variable(args[0], args[0]), false;
      if (!parse_number(args[1], value)) return error = where + "not a number: " + args[1], false;
      b.host.set_variable(token, value);
      remember(token);
    } else if (verb == "click") {
      double x, y;
      if (args.size() != 2 || !parse_number(args[0], x) || !parse_number(args[1], y))
        return error = where + "expected: click X Y, in whole pixels", false;
      if (x != int(x) || y != int(y))
        return error = where + "a click takes whole pixels, not " + args[0] + ", " + args[1], false;
      if (const std::string outside = click_outside(b, int(x), int(y)); !outside.empty())
        return error = where + "click at " + args[0] + ", " + args[1] + " is " + outside, false;
      b.click(int(x), int(y));
    } else if (verb == "advance") {
      double steps;
      if (args.size() < 2 || !parse_number(args[0], steps) || steps < 1 || steps > 1000 ||
          steps != int(steps))
        return error = where + "expected: advance STEPS VARIABLE=VALUE..., STEPS from 1 to 1000", false;
      std::vector<std::pair<uint32_t, double>> targets;
      for (size_t i = 1; i < args.size(); ++i) {
        const size_t eq = args[i].find('=');
        uint32_t token;
        double value;
        if (eq == std::string::npos)
          return error = where + "expected VARIABLE=VALUE, not \"" + args[i] + "\" (is the = missing?)", false;
        if (!parse_variable(args[i].substr(0, eq), token))
          return error = where + unknown_variable(args[i].substr(0, eq), "in " + args[i]), false;
        if (!parse_number(args[i].substr(eq + 1), value))
          return error = where + "not a number in " + args[i], false;
        targets.push_back({token, value});
        remember(token);
      }
      std::vector<double> from;
      for (auto& t : targets) from.push_back(b.host.variables[t.first]);
      for (int s = 1; s <= int(steps); ++s) {
        std::vector<std::pair<uint32_t, double>> now;
        for (size_t i = 0; i < targets.size(); ++i) {
          now.push_back({targets[i].first, from[i] + (targets[i].second - from[i]) * s / steps});
          b.host.set_variable(now.back().first, now.back().second);
        }
        if (!draw(values_label(now))) return error = where + "cannot write a frame into " + out_dir, false;
      }
    } else if (verb == "draw") {
      std::string label;
      for (const auto& a : args) label += (label.empty() ? "" : " ") + a;
      if (label.empty()) {  // the values the frame is drawn with, as an advance labels its frames
        std::vector<std::pair<uint32_t, double>> now;
        for (const uint32_t token : named) now.push_back({token, b.host.variables[token]});
        label = values_label(now);
      }
      if (!draw(label)) return error = where + "cannot write a frame into " + out_dir, false;
    } else if (verb == "fps") {
      double rate;
      if (args.size() != 1 || !parse_number(args[0], rate) || rate < 1 || rate > 50 || rate != int(rate))
        return error = where + "expected: fps N, frames a second from 1 to 50", false;
      fps = int(rate);
    } else {
      return error = where + "unknown step \"" + verb + "\" (set, click, advance, draw, fps)", false;
    }
  }
  if (frames.empty()) return error = file + ": no frame drawn (no draw or advance step)", false;
  if (!write_image(contact_sheet(frames, labels, 6), out_dir + "/sheet.png"))
    return error = "cannot write " + out_dir + "/sheet.png", false;
  // The frame rate for whoever makes an animation of the frames.
  FILE* rate = std::fopen((out_dir + "/fps.txt").c_str(), "w");
  if (!rate) return error = "cannot write " + out_dir + "/fps.txt", false;
  std::fprintf(rate, "%d\n", fps);
  std::fclose(rate);
  return true;
}

int command_scenario(int, char** argv, const Options& options) {
  Host host;
  int status = 0;
  Gauge* gauge = open_gauge(host, argv[2], options, status);
  if (!gauge) return status;
  std::string error;
  if (!run_scenario(*gauge, argv[3], argv[4], options.scale, error)) {
    std::fprintf(stderr, "error: %s\n", error.c_str());
    return 2;
  }
  std::printf("frames and sheet.png written to %s\n", argv[4]);
  return report_faults(host);
}
