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

// A contact sheet of more frames would be taller than a million rows, which
// PNG writers (libpng, under Wine) refuse; the frames' places on it are at
// most kThumbnailSide pixels a side.
constexpr int kMostFrames = 10000;

struct Step {
  enum Kind { Set, Click, Advance, Draw } kind;
  std::vector<std::pair<uint32_t, double>> targets;  // set: one variable; advance: each with its end
  int x = 0, y = 0;                                  // click
  int steps = 1;                                     // advance
  std::string label;                                 // draw
};

// NAME, shown as `shown`, is no host variable: a token number out of range,
// or a name the bench does not know.
std::string unknown_variable(const std::string& name, const std::string& shown) {
  const std::string range = token_out_of_range(name);
  return !range.empty() ? range : "unknown variable " + shown + "; the bench knows\n" + known_variables();
}

// The whole file, every line checked before anything is drawn: its steps,
// the frames they draw and the frame rate.
bool parse(std::istream& in, const std::string& file, const Gauge& gauge, std::vector<Step>& steps,
           int& frames, int& fps, std::string& error) {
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
    Step step{};
    if (verb == "set") {
      uint32_t token;
      double value;
      if (args.size() != 2) return error = where + "expected: set VARIABLE VALUE", false;
      if (!parse_variable(args[0], token)) return error = where + unknown_variable(args[0], args[0]), false;
      if (!parse_number(args[1], value)) return error = where + "not a number: " + args[1], false;
      step.kind = Step::Set;
      step.targets.push_back({token, value});
    } else if (verb == "click") {
      double x, y;
      if (args.size() != 2 || !parse_number(args[0], x) || !parse_number(args[1], y))
        return error = where + "expected: click X Y, in whole pixels", false;
      if (x != int(x) || y != int(y))
        return error = where + "a click takes whole pixels, not " + args[0] + ", " + args[1], false;
      if (const std::string outside = click_outside(gauge, int(x), int(y)); !outside.empty())
        return error = where + "click at " + args[0] + ", " + args[1] + " is " + outside, false;
      step.kind = Step::Click;
      step.x = int(x), step.y = int(y);
    } else if (verb == "advance") {
      double count;
      if (args.size() < 2 || !parse_number(args[0], count) || count < 1 || count > 1000 ||
          count != int(count))
        return error = where + "expected: advance STEPS VARIABLE=VALUE..., STEPS from 1 to 1000", false;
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
        step.targets.push_back({token, value});
      }
      step.kind = Step::Advance;
      step.steps = int(count);
    } else if (verb == "draw") {
      for (const auto& a : args) step.label += (step.label.empty() ? "" : " ") + a;
      step.kind = Step::Draw;  // no label: the values it is drawn with
    } else if (verb == "fps") {
      double rate;
      if (args.size() != 1 || !parse_number(args[0], rate) || rate < 1 || rate > 50 || rate != int(rate))
        return error = where + "expected: fps N, frames a second from 1 to 50", false;
      fps = int(rate);
      continue;
    } else {
      return error = where + "unknown step \"" + verb + "\" (set, click, advance, draw, fps)", false;
    }
    frames += step.kind == Step::Advance ? step.steps : step.kind == Step::Draw;
    if (frames > kMostFrames)
      return error = where + "the scenario draws more than " + std::to_string(kMostFrames) +
                     " frames, the most one contact sheet holds",
             false;
    steps.push_back(std::move(step));
  }
  if (!frames) return error = file + ": no frame drawn (no draw or advance step)", false;
  return true;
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
  std::vector<Step> steps;
  int frames = 0, fps = 4;
  if (!parse(in, file, b, steps, frames, fps, error)) return false;

  if (!CreateDirectoryA(out_dir.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    return error = "cannot make the folder " + out_dir + " (Windows error " + std::to_string(GetLastError()) + ")",
           false;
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

  // Each frame goes to its file as it is drawn, and onto the sheet as a
  // thumbnail: none is kept. Numbered with as many digits as the last
  // needs, so that the names sort in order.
  ContactSheet sheet(out_dir + "/sheet.png", frames, 6);
  auto sheet_error = [&] { return cannot_write(out_dir + "/sheet.png", sheet.why()); };
  const int digits = std::max<int>(3, int(std::to_string(frames).size()));
  int drawn = 0;
  auto draw = [&](const std::string& label) {
    b.routine(Routine::Update);  // the callbacks run
    const Image frame = compose(b);
    if (frame.pixels.empty()) {
      b.host.fault("nothing to draw: the first element has no bitmap to draw");
      return error.clear(), false;
    }
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%0*d.png", digits, ++drawn);
    std::printf("%s  %s\n", name + 1, label.c_str());
    if (std::string why; !write_image(frame, out_dir + name, scale, &why))
      return error = cannot_write(out_dir + name, why), false;
    if (!sheet.add(frame, scale, label)) return error = sheet_error(), false;
    return true;
  };
  // The variables set so far, in the order first set: what a draw step
  // without a label of its own shows.
  std::vector<uint32_t> named;
  auto remember = [&](uint32_t token) {
    if (std::find(named.begin(), named.end(), token) == named.end()) named.push_back(token);
  };
  for (const Step& step : steps) {
    for (const auto& t : step.targets) remember(t.first);
    switch (step.kind) {
      case Step::Set: b.host.set_variable(step.targets[0].first, step.targets[0].second); break;
      case Step::Click: b.click(step.x, step.y); break;
      case Step::Draw: {
        std::vector<std::pair<uint32_t, double>> now;
        for (const uint32_t token : named) now.push_back({token, b.host.variables[token]});
        if (!draw(step.label.empty() ? values_label(now) : step.label)) return false;
        break;
      }
      case Step::Advance: {
        std::vector<double> from;
        for (auto& t : step.targets) from.push_back(b.host.variables[t.first]);
        for (int s = 1; s <= step.steps; ++s) {
          std::vector<std::pair<uint32_t, double>> now;
          for (size_t i = 0; i < step.targets.size(); ++i) {
            now.push_back({step.targets[i].first, from[i] + (step.targets[i].second - from[i]) * s / step.steps});
            b.host.set_variable(now.back().first, now.back().second);
          }
          if (!draw(values_label(now))) return false;
        }
        break;
      }
    }
  }
  if (!sheet.close()) return error = sheet_error(), false;
  // The frame rate for whoever makes an animation of the frames.
  FILE* rate = std::fopen((out_dir + "/fps.txt").c_str(), "w");
  if (!rate) return error = "cannot write " + out_dir + "/fps.txt", false;
  std::fprintf(rate, "%d\n", fps);
  std::fclose(rate);
  return true;
}

int command_scenario(int, char** argv, const Options& options) {
  // Where the frames go is settled before any work.
  const std::string out_dir = argv[4], folder = missing_folder(out_dir);
  const DWORD there = GetFileAttributesA(out_dir.c_str());
  if (!folder.empty()) {
    std::fprintf(stderr, "error: no folder %s for %s\n", folder.c_str(), out_dir.c_str());
    return 2;
  }
  if (there != INVALID_FILE_ATTRIBUTES && !(there & FILE_ATTRIBUTE_DIRECTORY)) {
    std::fprintf(stderr, "error: %s is a file, not a folder for the frames\n", out_dir.c_str());
    return 2;
  }
  Host host;
  int status = 0;
  Gauge* gauge = open_gauge(host, argv[2], options, status);
  if (!gauge) return status;
  std::string error;
  if (!run_scenario(*gauge, argv[3], out_dir, options.scale, error)) {
    if (error.empty()) return report_faults(host);  // stopped at a fault
    std::fprintf(stderr, "error: %s\n", error.c_str());
    return 2;
  }
  std::printf("frames and sheet.png written to %s\n", out_dir.c_str());
  return report_faults(host);
}
