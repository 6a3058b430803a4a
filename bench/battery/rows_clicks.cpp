// The row about the gauge's mouse areas: clicks.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/battery/row.h"
#include "bench/battery/subject.h"

namespace {

constexpr CheckRow::Result Pass = CheckRow::Pass, Warn = CheckRow::Warn, Fail = CheckRow::Fail;

// Every area at its corners and centre, each with the event it selects.
Found clicks_row(ModuleSubject& s, size_t index) {
  Gauge& g = s.gauge(index);
  s.notes_inputs();
  RecordWatch watch(g);  // its records after every click: a handler may write into them
  int areas = 0, done = 0;
  std::string replay;  // every click so far, as bench dump takes them
  for (MouseArea* m : s.clickable(g)) {
    ++areas;
    const int x0 = m->x, y0 = m->y, x1 = m->x + std::max(m->width, 1) - 1, y1 = m->y + std::max(m->height, 1) - 1;
    const int points[5][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}, {(x0 + x1) / 2, (y0 + y1) / 2}};
    for (int round = 0; round < 3 && !g.module.faulted; ++round)
      for (const auto& p : points) {
        replay += " click=" + std::to_string(p[0]) + "," + std::to_string(p[1]);
        s.trying(replay);
        g.click_area(m, p[0], p[1]);
        s.frame(g);
        ++done;
        const std::string problem = s.new_problem();
        if (!problem.empty()) return s.replayed(problem, g, replay, {{"clicks", done}, {"areas", areas}});
        if (const std::string broke = watch.broken(); !broke.empty()) {
          Found f = s.replayed(broke + " (sound at load; broken at click " + std::to_string(done) +
                                   " of the clicks row, an update after each)",
                               g, replay, {{"clicks", done}, {"areas", areas}});
          f.fault = broke;
          return f;
        }
      }
  }
  return {Pass, areas ? std::to_string(done) + " clicks on " + std::to_string(areas) +
                            " area(s), at the corners and centre, an update after each"
                      : "0 clicks: no mouse area with a handler", {{"clicks", done}, {"areas", areas}}};
}

}  // namespace

const RowDef kClicksRow = {"clicks", "every mouse area at its corners and centre, again and again", RowOn::Gauge, true, false, clicks_row, nullptr};
