// Walking the module's records the way the host does, with every pointer
// checked before it is followed: lists must end within the module, the tree
// must be a tree of a size a host can handle, every record must lie in the
// module's image. What is broken is reported once, by name, and the walk
// stops there instead of running off into memory.
#include <cstdio>
#include <set>

#include "bench/core/bitmap.h"
#include "bench/core/gauge.h"
#include "bench/core/module.h"

namespace {

constexpr int kMaxListEntries = 64;    // entries in one element list
constexpr int kMaxElements = 256;      // elements in a whole tree
constexpr int kMaxDepth = 32;          // lists over lists
constexpr int kMaxMouseAreas = 256;    // records in a mouse list
constexpr int kMaxFailures = 64;       // rows in a failure list
constexpr int kMaxPoints = 1024;       // rows in a needle's point table

std::string hex(const void* p) {
  char s[16];
  std::snprintf(s, sizeof s, "%p", p);
  return s;
}

}  // namespace

size_t Gauge::element_size(uint32_t type) {
  switch (type) {
    case StaticImage: return sizeof(StaticImageElement);
    case Needle: return sizeof(NeedleElement);
    case String: return sizeof(StringElement);
    case Slider: return sizeof(SliderElement);
  }
  return 0;
}

const char* Gauge::element_kind(uint32_t type) {
  const char* name = element_type_name(type);
  return name ? name : "unknown type";
}

std::string Gauge::element_label(const ElementHeader* e) {
  const std::vector<ElementHeader*>& all = elements();
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i] == e) return "element " + std::to_string(i + 1) + " (" + element_kind(e->element_type) + ")";
  return "element at " + hex(e);
}

const std::vector<ElementHeader*>& Gauge::elements() {
  if (!walked_) walk_elements();
  return elements_;
}

void Gauge::walk_elements() {
  walked_ = true;
  std::vector<ElementHeader*>& out = elements_;
  out.clear();
  std::set<ElementHeader*> seen;
  bool broken = false;
  // Depth first: an element, then the elements over it.
  // `whose`: the record that lists them ("element 2"), `owner` the same
  // with its kind, for its own field.
  auto walk = [&](auto&& self, ElementHeader** list, int depth, const std::string& whose,
                  const std::string& owner) -> void {
    for (int i = 0; !broken; ++i) {
      if (i == 0 && !module.module_record(list, 4)) {  // the pointer itself, not the list
        host.fault(owner + ": its following_elements pointer " + hex(list) + " lies outside the module");
        broken = true;
        return;
      }
      if (i == kMaxListEntries || !module.module_record(list + i, 4)) {
        host.fault("the element list of " + whose + " at " + hex(list) +
              (i == kMaxListEntries ? " has no null end within " + std::to_string(i) + " entries"
                                    : " runs out of the module without its null end"));
        broken = true;
        return;
      }
      ElementHeader* e = list[i];
      if (!e) return;
      const std::string label = "element " + std::to_string(out.size() + 1);
      if (seen.count(e)) {
        host.fault(label + " at " + hex(e) + " is already in the tree: following_elements makes a cycle");
      } else if (!module.module_record(e, sizeof *e)) {
        host.fault(label + " at " + hex(e) + ", listed by " + whose + ", lies outside the module");
      } else if (!element_size(e->element_type)) {
        host.fault(label + " at " + hex(e) + " has element type " + std::to_string(e->element_type) +
              ", which is none of the four");
      } else if (!module.module_record(e, element_size(e->element_type))) {
        host.fault(label + " (" + element_kind(e->element_type) + ") does not fit in the module");
      } else if (out.size() == kMaxElements || depth == kMaxDepth) {
        host.fault("the element tree holds more than " +
              std::to_string(depth == kMaxDepth ? kMaxDepth : kMaxElements) +
              (depth == kMaxDepth ? " levels" : " elements") + ", more than a host handles");
      } else {
        seen.insert(e);
        out.push_back(e);
        if (e->following_elements)
          self(self, e->following_elements, depth + 1, label, label + " (" + element_kind(e->element_type) + ")");
        continue;
      }
      broken = true;
      return;
    }
  };
  walk(walk, header->elements, 0, "the gauge header", "the gauge header");
}

std::vector<MouseArea*> Gauge::mouse_areas() {
  std::vector<MouseArea*> out;
  int open = 0;
  for (MouseArea* m = mouse_list; m; ++m) {
    if (out.size() == kMaxMouseAreas || !module.module_record(m, sizeof *m)) {
      host.fault("the mouse list at " + hex(mouse_list) +
            (out.size() == kMaxMouseAreas ? " has no ListEnd within " + std::to_string(out.size()) +
                                                " records"
                                          : " runs out of the module without its ListEnd record"));
      break;
    }
    out.push_back(m);
    if (m->kind > ParentEnd) {
      host.fault("mouse record " + std::to_string(out.size()) + " has kind " + std::to_string(m->kind) +
            ", which is none of the four");
      break;
    }
    if (m->kind == Parent) ++open;
    if (m->kind == ParentEnd && --open < 0) {
      host.fault("mouse record " + std::to_string(out.size()) + " closes a group that was never opened");
      break;
    }
    if (m->kind == Child && m->event_flags && !module.in_module(reinterpret_cast<void*>(m->handler), 1))
      host.fault("mouse record " + std::to_string(out.size()) + " asks for events but its handler " +
            hex(reinterpret_cast<void*>(m->handler)) + " is not a routine of the module");
    if (m->kind == ListEnd) {
      if (open) host.fault("the mouse list ends with " + std::to_string(open) + " group(s) still open");
      break;
    }
  }
  return out;
}

std::vector<FailureBinding*> Gauge::failures(ElementHeader* e) {
  std::vector<FailureBinding*> out;
  if (e->failure_list && !module.module_record(e->failure_list, sizeof *e->failure_list)) {
    host.fault(element_label(e) + ": its failure list pointer " + hex(e->failure_list) + " lies outside the module");
    return out;
  }
  for (FailureBinding* f = e->failure_list; f; ++f) {
    if (out.size() == kMaxFailures || !module.module_record(f, sizeof *f)) {
      host.fault("the failure list of " + element_label(e) +
            (out.size() == kMaxFailures ? " has no end row within " + std::to_string(out.size()) + " rows"
                                        : " runs out of the module without its end row"));
      break;
    }
    out.push_back(f);
    if (!f->failure_key) break;
  }
  return out;
}

// The rules of the records the host reads at every update, where a gauge
// may break them as it runs: its routines, and each element's pointers and
// needle table. Lines are made only for what is broken: this runs after
// every evaluation of a check.
std::vector<RecordProblem> Gauge::record_problems() {
  std::vector<RecordProblem> out;
  for (Routine r : kRoutines) {
    const void* address = routine_address(*header, r);
    if (!module.in_module(address, 1))
      out.push_back({routine_name(r), std::string(routine_name(r)) + " in the gauge header is " +
                                          (address ? hex(address) + ", not a routine of the module" : "null")});
  }
  for (ElementHeader* e : elements()) {
    auto add = [&](const char* field, const std::string& what) {
      const std::string label = element_label(e);
      out.push_back({label + ": its " + field, label + ": " + what});
    };
    if (e->gauge_header && !module.module_record(e->gauge_header, sizeof *e->gauge_header))
      add("gauge header", "its gauge header pointer " + hex(e->gauge_header) + " lies outside the module");
    auto callback = [&](const void* cb, const char* what) {
      if (!module.in_module(cb, 1))
        add(what, std::string("its ") + what + " is " + (cb ? hex(cb) + ", not a routine of the module" : "null"));
    };
    if (e->element_type == Needle) {
      auto* n = reinterpret_cast<NeedleElement*>(e);
      callback(reinterpret_cast<void*>(n->callback), "callback");
      const char* table = "needle table";
      if (!n->point_table)
        add(table, "its point table is null");
      else if (n->point_count < 1 || n->point_count > kMaxPoints)
        add(table, "its point count " + std::to_string(n->point_count) + " is not 1 to " + std::to_string(kMaxPoints));
      else if (!module.module_record(n->point_table, sizeof(NeedleMapPoint)))
        add(table, "its needle table pointer " + hex(n->point_table) + " lies outside the module");
      else if (!module.module_record(n->point_table, sizeof(NeedleMapPoint) * size_t(n->point_count)))
        add(table, "its " + std::to_string(n->point_count) + " point rows at " + hex(n->point_table) +
                       " do not lie in the module");
      else
        // The host places the needle between the two rows whose values
        // hold the callback's result, in proportion: rows out of order
        // point it elsewhere than the table says, and two equal values
        // divide by zero. So each value must lie above the one before
        // (which a NaN never does).
        for (int i = 1; i < n->point_count; ++i)
          if (!(n->point_table[i].value > n->point_table[i - 1].value)) {
            char line[200];
            std::snprintf(line, sizeof line, "its needle table's values do not ascend: row %d's %.17g is not "
                          "above row %d's %.17g", i + 1, n->point_table[i].value, i, n->point_table[i - 1].value);
            add(table, line);
            break;
          }
    } else if (e->element_type == String) {
      callback(reinterpret_cast<void*>(reinterpret_cast<StringElement*>(e)->callback), "callback");
    } else if (e->element_type == Slider) {
      auto* sl = reinterpret_cast<SliderElement*>(e);
      callback(reinterpret_cast<void*>(sl->axis_x.callback), "x callback");
      callback(reinterpret_cast<void*>(sl->axis_y.callback), "y callback");
    }
  }
  return out;
}

bool Gauge::check_records() {
  const size_t before = host.problems.size();
  if (!module.module_record(header->name, 1))
    host.fault("the gauge header's name " + hex(header->name) + " is not a string of the module");
  else {
    size_t n = 0;
    while (n < 256 && module.module_record(header->name + n, 1) && header->name[n]) ++n;
    if (n == 256 || !module.module_record(header->name + n, 1))
      host.fault("the gauge header's name has no end within the module");
  }
  for (const RecordProblem& p : record_problems()) host.fault(p.line);
  for (ElementHeader* e : elements()) {
    // Every bitmap the records name, as the host loads it.
    Image bitmap;
    const std::string bitmap_error = e->resource_id >= 0 ? load_bitmap(module.handle, e->resource_id, bitmap) : "";
    if (!bitmap_error.empty()) host.fault(element_label(e) + ": " + bitmap_error);
    failures(e);
  }
  return host.problems.size() == before;
}
