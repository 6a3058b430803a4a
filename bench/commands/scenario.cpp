#include "bench/commands/scenario.h"

#include "bench/commands/command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include "bench/core/supervisor.h"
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
  std::string where;                                 // "FILE:LINE (its words)", for a fault
};

// NAME, shown as `shown`, is no host variable: a token number out of range,
// or a name the bench does not know.
std::string unknown_variable(const std::string& name, const std::string& shown) {
  const std::string range = token_out_of_range(name);
  return !range.empty() ? range : "unknown variable " + shown + "; the bench knows\n" + known_variables();
}

// The whole file, every line checked before anything is drawn: its steps,
// the frames they draw and the frame rate.
// Clicks are checked against the gauge's picture, when there is a gauge.
bool parse(std::istream& in, const std::string& file, const Gauge* gauge, std::vector<Step>& steps,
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
      if (const std::string outside = gauge ? click_outside(*gauge, int(x), int(y)) : ""; !outside.empty())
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
    step.where = file + ":" + std::to_string(number) + " (" + verb;
    for (const auto& a : args) step.where += " " + a;
    step.where += ")";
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

// The steps in order as the host sees them: the variables set, `click` for
// each click and `frame` for each frame with its label, each step told
// first to `at`. False where `click` or `frame` says stop.
bool walk(const std::vector<Step>& steps, Host& host, const std::function<void(const Step&)>& at,
          const std::function<bool(const Step&)>& click, const std::function<bool(const std::string&)>& frame) {
  // The variables set so far, in the order first set: what a draw step
  // without a label of its own shows.
  std::vector<uint32_t> named;
  auto remember = [&](uint32_t token) {
    if (std::find(named.begin(), named.end(), token) == named.end()) named.push_back(token);
  };
  for (const Step& step : steps) {
    at(step);
    for (const auto& t : step.targets) remember(t.first);
    switch (step.kind) {
      case Step::Set: host.set_variable(step.targets[0].first, step.targets[0].second); break;
      case Step::Click:
        if (!click(step)) return false;
        break;
      case Step::Draw: {
        std::vector<std::pair<uint32_t, double>> now;
        for (const uint32_t token : named) now.push_back({token, host.variables[token]});
        if (!frame(step.label.empty() ? values_label(now) : step.label)) return false;
        break;
      }
      case Step::Advance: {
        std::vector<double> from;
        for (auto& t : step.targets) from.push_back(host.variables[t.first]);
        for (int s = 1; s <= step.steps; ++s) {
          std::vector<std::pair<uint32_t, double>> now;
          for (size_t i = 0; i < step.targets.size(); ++i) {
            now.push_back({step.targets[i].first, from[i] + (step.targets[i].second - from[i]) * s / step.steps});
            host.set_variable(now.back().first, now.back().second);
          }
          if (!frame(values_label(now))) return false;
        }
        break;
      }
    }
  }
  return true;
}

std::string frame_name(int number, int frames) {
  // As many digits as the last needs, so that the names sort in order.
  const int digits = std::max<int>(3, int(std::to_string(frames).size()));
  char name[32];
  std::snprintf(name, sizeof name, "/frame_%0*d.png", digits, number);
  return name;
}

// Where a scenario is, kept in the worker's notes: a worker that follows
// one ended by a call that did not return names the step, and makes the
// sheet of the frames drawn before it.
struct Mark {
  int drawn;        // frames written
  char where[240];  // the step under way, and the frame it draws
};
static_assert(sizeof(Mark) <= sizeof(WatchState::notes));
void mark(int drawn, const std::string& where) {
  if (WatchState* watch = worker_watch()) {
    Mark m{drawn, {}};
    std::snprintf(m.where, sizeof m.where, "%s", where.c_str());
    std::memcpy(watch->notes, &m, sizeof m);
  }
}

// The sheet of the first `drawn` frames, read back from their files (a
// scenario cut short at a fault: the sheet of what it drew).
bool sheet_of_frames(const std::string& out_dir, const std::vector<std::string>& labels, int drawn, int frames,
                     int scale, std::string& error) {
  if (!drawn) return true;
  ContactSheet sheet(out_dir + "/sheet.png", drawn, 6);
  for (int i = 1; i <= drawn; ++i) {
    const std::string path = out_dir + frame_name(i, frames);
    Image big, frame;
    if (std::string why = read_picture(path, big); !why.empty()) return error = why, false;
    frame = Image(big.width / scale, big.height / scale);  // as drawn, before --scale
    for (int y = 0; y < frame.height; ++y)
      for (int x = 0; x < frame.width; ++x) frame.at(x, y) = big.at(x * scale, y * scale);
    if (!sheet.add(frame, scale, labels[i - 1])) return error = cannot_write(out_dir + "/sheet.png", sheet.why()), false;
  }
  if (!sheet.close()) return error = cannot_write(out_dir + "/sheet.png", sheet.why()), false;
  return true;
}

}  // namespace

bool run_scenario(Gauge& b, const std::string& file, const std::string& out_dir, int scale,
                  std::string& error) {
  std::ifstream in(file);
  if (!in) return error = "cannot open scenario " + file, false;
  std::vector<Step> steps;
  int frames = 0, fps = 4;
  if (!parse(in, file, &b, steps, frames, fps, error)) return false;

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
  // thumbnail: none is kept.
  auto sheet = std::make_unique<ContactSheet>(out_dir + "/sheet.png", frames, 6);
  auto sheet_error = [&] { return cannot_write(out_dir + "/sheet.png", sheet->why()); };
  int drawn = 0;
  std::string where;
  std::vector<std::string> labels;
  // A fault met in a step is named with the step and the frame; one after
  // which the module is not called again ends the scenario.
  size_t faults = b.host.problems.size();
  auto faulted = [&](const std::string& at) {
    for (; faults < b.host.problems.size(); ++faults) b.host.problems[faults] = at + ": " + b.host.problems[faults];
    return b.module.faulted;
  };
  auto at = [&](const Step& step) {
    where = step.where;
    mark(drawn, where);
  };
  auto click = [&](const Step& step) {
    b.click(step.x, step.y);
    return !faulted(where);
  };
  auto draw = [&](const std::string& label) {
    const std::string here = where + ", frame " + std::to_string(drawn + 1);
    mark(drawn, here);
    b.routine(Routine::Update);  // the callbacks run
    if (faulted(here)) return false;
    const Image frame = compose(b);
    if (frame.pixels.empty()) {
      b.host.fault("nothing to draw: the first element has no bitmap to draw");
      return faulted(here), false;
    }
    const std::string name = frame_name(++drawn, frames);
    std::printf("%s  %s\n", name.c_str() + 1, label.c_str());
    labels.push_back(label);
    if (std::string why; !write_image(frame, out_dir + name, scale, &why))
      return error = cannot_write(out_dir + name, why), false;
    return sheet->add(frame, scale, label) || (error = sheet_error(), false);
  };
  if (!walk(steps, b.host, at, click, draw)) {
    if (!error.empty()) return false;
    // Stopped at a fault: the sheet of the frames drawn before it.
    sheet.reset();
    if (!sheet_of_frames(out_dir, labels, drawn, frames, scale, error)) return false;
    if (drawn) std::printf("frames 1 to %d and their sheet.png written to %s\n", drawn, out_dir.c_str());
    return false;
  }
  if (!sheet->close()) return error = sheet_error(), false;
  // The frame rate for whoever makes an animation of the frames.
  FILE* rate = std::fopen((out_dir + "/fps.txt").c_str(), "w");
  if (!rate) return error = "cannot write " + out_dir + "/fps.txt", false;
  std::fprintf(rate, "%d\n", fps);
  std::fclose(rate);
  return true;
}

namespace {

// In the worker that follows one ended by a call that did not return
// (BENCH_HUNG says which): the module is not loaded again. The step it
// hung in is named, and the frames drawn before it get their sheet.
int after_hang(const std::string& file, const std::string& out_dir, int scale, const char* hung) {
  Mark m{};
  if (WatchState* watch = worker_watch()) std::memcpy(&m, watch->notes, sizeof m);
  std::printf("fault: %s: %s\n", m.where[0] ? m.where : file.c_str(), hung);
  std::vector<Step> steps;
  int frames = 0, fps = 4;
  std::string error;
  std::ifstream in(file);
  std::vector<std::string> labels;
  Host host;
  const auto nothing = [](const Step&) {};
  const auto no_click = [](const Step&) { return true; };
  const auto label = [&](const std::string& l) {
    labels.push_back(l);
    return int(labels.size()) < m.drawn;
  };
  if (in && parse(in, file, nullptr, steps, frames, fps, error) && m.drawn > 0) {
    walk(steps, host, nothing, no_click, label);
    if (int(labels.size()) == m.drawn && sheet_of_frames(out_dir, labels, m.drawn, frames, scale, error))
      std::printf("frames 1 to %d and their sheet.png written to %s\n", m.drawn, out_dir.c_str());
    else if (!error.empty())
      std::fprintf(stderr, "error: %s\n", error.c_str());
  }
  std::printf("FAULTS FOUND\n");
  return 1;
}

}  // namespace

int command_scenario(int, char** argv, const Options& options) {
  // Where the frames go is settled before any work.
  const std::string out_dir = argv[4], folder = missing_folder(out_dir);
  if (const char* hung = std::getenv("BENCH_HUNG")) return after_hang(argv[3], out_dir, options.scale, hung);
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
