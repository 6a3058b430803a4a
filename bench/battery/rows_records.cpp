// The rows about the gauge's records and routines: records (and what of
// its elements reaches outside its background, overhang.h), routines.
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/battery/overhang.h"
#include "bench/battery/row.h"
#include "bench/battery/subject.h"

namespace {

constexpr CheckRow::Result Pass = CheckRow::Pass, Warn = CheckRow::Warn, Fail = CheckRow::Fail;

// Where its sliders are shown: 64 updates with values in the real ranges
// of the variables it reads, its areas clicked at the first and the 33rd
// (a slider may show only after a click); the offsets of each while not
// hidden.
SliderOffsets slider_offsets(ModuleSubject& s, Gauge& g) {
  SliderOffsets out;
  const std::vector<ElementHeader*>& elements = g.elements();
  if (std::none_of(elements.begin(), elements.end(), [](const ElementHeader* e) {
        return e->element_type == Slider && e->resource_id >= 0;
      }))
    return out;
  const std::vector<uint32_t> tokens = s.variables_read(g);
  std::mt19937_64 rng(1998);
  for (int f = 0; f < 64 && !g.module.faulted; ++f) {
    for (uint32_t t : tokens) {
      const HostVariableInfo* v = variable_info(t);
      s.host->set_variable(t, std::uniform_real_distribution<double>(v ? v->low : -1e6, v ? v->high : 1e6)(rng));
    }
    if (f % 32 == 0)
      for (MouseArea* m : ModuleSubject::clickable(g)) g.click_area(m, m->x + m->width / 2, m->y + m->height / 2);
    s.frame(g);
    for (ElementHeader* e : elements) {
      if (e->element_type != Slider || (e->image_flags & Hidden)) continue;
      const auto& slider = *reinterpret_cast<const SliderElement*>(e);
      double at[2] = {0, 0};
      for (const Reading& r : g.readings)
        if (r.element == e && r.axis >= 0) at[r.axis] = r.call.st0_double() * (r.axis ? slider.axis_y : slider.axis_x).scale;
      out[e].push_back({at[0], at[1]});
    }
  }
  return out;
}

Found records_row(ModuleSubject& s, size_t index) {
  Gauge& g = s.gauge(index);
  s.seen = 0;  // from the load on; what the entry routine did to the FPU is the fpu row's
  if (!s.host->problems.empty() && s.host->problems[0] == s.module->entry_fpu) s.seen = 1;
  g.check_records();
  const size_t elements = g.elements().size(), areas = g.mouse_areas().size();
  const CheckFigures figures = {{"elements", double(elements)}, {"mouse_records", double(areas)}};
  std::string problem = s.new_problem();
  if (!problem.empty()) return {Fail, problem, figures, {}, problem};
  if (const std::string twice = s.linkage_problem(index); !twice.empty()) return {Fail, twice, figures};
  // What reaches outside the background: the host clips it without a word.
  // Partly outside it shows in part (WARN); wholly, never (FAIL).
  int width = 0, height = 0;
  if (g.picture_size(width, height)) {
    const SliderOffsets sliders = slider_offsets(s, g);
    if (!(problem = s.new_problem()).empty()) return {Fail, problem, figures, {}, problem};
    std::vector<std::string> lines;
    bool wholly = false;
    for (const Overhang& o : overhangs(g, width, height, sliders)) lines.push_back(o.line), wholly |= o.wholly;
    if (!lines.empty()) return {wholly ? Fail : Warn, join(lines, "; ", "; "), figures};
  }
  return {Pass, std::to_string(elements) + " elements, " + std::to_string(areas) +
                    " mouse records, every pointer inside the module and every record writable", figures};
}

// The seven routines, in the order the host calls them, twice; each must
// make the service calls the protocol gives it, with the gauge's own
// records, pass on its argument and hand back what the last service
// returned. Different results each time, so a routine that keeps one
// shows.
Found routines_row(ModuleSubject& s, size_t index) {
  Gauge& g = s.gauge(index);
  Host& host = *s.host;
  host.evaluate_on_update = false;
  g.routine(Routine::Uninstall);  // from an installed gauge to a fresh start
  ExpectedArguments records{word_of(g.first_element()), 0, 0, word_of(g.header), 0};
  std::string wrong;
  for (int round = 1; round <= 2 && wrong.empty(); ++round) {
    for (uint32_t& r : host.results) r = r ? (r & 0xFF00FFFF) | uint32_t(round) << 16 : 0;
    for (Routine routine : kRoutines) {
      if (!wrong.empty() || g.module.faulted) break;
      records.argument = routine == Routine::Install ? 0x1A2B3C40u + round
                         : routine == Routine::Generate ? 0x50u + round : 0;
      host.calls.clear();
      const uint32_t result = g.routine(routine, records.argument);
      if (routine == Routine::Install && host.calls.size() > 1) records.mouse_list = host.calls[1].args[0];
      auto* image = reinterpret_cast<StaticImageElement*>(g.first_element());
      records.host_image_4 = word_of(image->host_image) + 4;
      const std::vector<ServiceCall> want = expected_calls(routine, records);
      std::string got;
      for (const ServiceCall& c : host.calls) {
        got += std::string(got.empty() ? "" : ", ") + service_name(c.offset) + "(";
        for (int a = 0; a < c.arg_count; ++a) (got += a ? " " : "") += hex8(c.args[a]);
        got += ")";
      }
      bool same = host.calls.size() == want.size();
      for (size_t k = 0; same && k < want.size(); ++k) {
        same = host.calls[k].offset == want[k].offset && host.calls[k].arg_count == want[k].arg_count;
        for (int a = 0; same && a < want[k].arg_count; ++a) same = host.calls[k].args[a] == want[k].args[a];
      }
      const std::string name = routine_name(routine);
      const uint32_t expected = host.results[want.back().offset / 4];
      if (!same)
        wrong = name + " (round " + std::to_string(round) + ") called " + (got.empty() ? "nothing" : got) +
                "; the host expects " + service_name(want[0].offset) + (want.size() > 1 ? " and the rest" : "") +
                " with the gauge's own records" +
                (routine_takes_argument(routine) ? " and its argument 0x" + hex8(records.argument) : "");
      else if (result != expected)
        wrong = name + " (round " + std::to_string(round) + ") returned 0x" + hex8(result) + ", not 0x" +
                hex8(expected) + " from " + service_name(want.back().offset);
      else if (g.module.import_table->services != host.table)
        wrong = name + " wrote into ImportTable's services slot, which is the host's";
    }
  }
  const std::string problem = s.new_problem();  // the next row loads the gauge afresh
  if (!problem.empty()) return {Fail, problem, {}, {}, problem};
  if (!wrong.empty()) return {Fail, wrong};
  return {Pass, "query, install, initialize, update, generate, draw, uninstall, twice: each called its "
                "services in order and handed back their results; the service table unchanged"};
}

}  // namespace

const RowDef kRecordsRow = {"records", "the tree, lists, pointers, writable records, bitmaps", RowOn::Gauge, true, false, records_row, nullptr};
const RowDef kRoutinesRow = {"routines", "the seven routines in the host's order, twice over", RowOn::Gauge, true, false, routines_row, nullptr};
