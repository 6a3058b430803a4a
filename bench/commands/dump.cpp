// bench dump MODULE [--with GAUGES] [VARIABLE=VALUE | click=X,Y | fpu=CONTROL
// | updates=N]...: the gauge as the host sees it, every record and resource,
// after the arguments and one update: every callback's result and every
// service call.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/commands/command.h"

namespace {


// Pads the label to 20 columns so that the values line up under the other fields.
void print_words(const char* name, const uint32_t* words, int n) {
  std::printf("    %-20s", name);
  for (int i = 0; i < n; ++i) std::printf(" %u", words[i]);
  std::printf("\n");
}

void print_variable(const char* name, const ModuleVariable& v) {
  std::printf("    %-20s token %u (%s), value %.17g, reserved %u %u %u %u\n", name, v.token,
              variable_name(v.token), v.value, v.reserved_1, v.reserved_2, v.reserved_3[0],
              v.reserved_3[1]);
}

// Prints the header that every element shares, then views the element as the record its type
// names. An element whose gauge_header is not this gauge's header is marked, and the failure list
// is walked only when its pointer is set.
void print_element(Gauge& b, ElementHeader* e) {
  const ElementHeader& h = *e;
  std::printf("  element %p: %s\n", static_cast<void*>(e), Gauge::element_kind(h.element_type));
  std::printf("    %-20s %d\n", "resource_id", h.resource_id);
  std::printf("    %-20s %d, %d\n", "position", h.position_x, h.position_y);
  std::printf("    %-20s %d, %d\n", "origin", h.origin_x, h.origin_y);
  std::printf("    %-20s %p%s\n", "gauge_header", static_cast<void*>(h.gauge_header),
              h.gauge_header == b.header ? " (this gauge)" : " (NOT this gauge)");
  std::printf("    %-20s %p\n", "following_elements", static_cast<void*>(h.following_elements));
  std::printf("    %-20s %p\n", "failure_list", static_cast<void*>(h.failure_list));
  std::printf("    %-20s 0x%X\n", "image_flags", h.image_flags);
  print_words("reserved 1 2 3 4", h.reserved_1, 2);
  // This continues "reserved 1 2 3 4" under a blank label: two words of reserved_1 came first.
  std::printf("    %-20s %u %u %u\n", "", h.reserved_2, h.reserved_3, h.reserved_4);
  if (h.element_type == StaticImage) {
    auto& s = *reinterpret_cast<StaticImageElement*>(e);
    std::printf("    %-20s %p\n", "host_image", s.host_image);
    print_words("reserved_5", s.reserved_5, 4);
  } else if (h.element_type == Needle) {
    auto& n = *reinterpret_cast<NeedleElement*>(e);
    print_variable("source", n.source);
    std::printf("    %-20s %p\n", "callback", reinterpret_cast<void*>(n.callback));
    print_words("reserved_5", n.reserved_5, 3);
    std::printf("    %-20s %d, %d, %d\n", "settings 1 2 3", n.setting_1, n.setting_2, n.setting_3);
    std::printf("    %-20s %d rows at %p\n", "point_table", n.point_count,
                static_cast<void*>(n.point_table));
    // Rows stop at the listed count, at 64, or at the first row the module's records do not cover,
    // whichever comes first.
    for (int i = 0; i < n.point_count && i < 64 && b.module.module_record(&n.point_table[i], sizeof(NeedleMapPoint)); ++i) {
      const NeedleMapPoint& p = n.point_table[i];
      // The angle of the row's point as seen from the element's position, folded into 0 to 360. A
      // point 10 pixels to the right gives 0 degrees. One 10 pixels lower gives 90, because screen
      // y grows downward.
      const double deg = std::fmod(std::atan2(p.y - h.position_y, p.x - h.position_x) * 180 /
                                       3.14159265358979 + 360, 360);
      std::printf("      row %2d: x %3d, y %3d, value %9.17g, reserved %u %u  (%.1f deg)\n", i + 1,
                  p.x, p.y, p.value, p.reserved_1[0], p.reserved_1[1], deg);
    }
    print_words("reserved_6 (25)", n.reserved_6, 25);
  } else if (h.element_type == String) {
    auto& s = *reinterpret_cast<StringElement*>(e);
    // Only the first of the three sources carries the label.
    for (int i = 0; i < 3; ++i) print_variable(i == 0 ? "sources" : "", s.sources[i]);
    print_words("reserved_5", s.reserved_5, 9);
    std::printf("    %-20s %p\n", "callback", reinterpret_cast<void*>(s.callback));
    std::printf("    %-20s %p\n", "text", static_cast<void*>(s.text));
    std::printf("    %-20s %d x %d\n", "box", s.box_width, s.box_height);
    std::printf("    %-20s 0x%08X, 0x%08X, 0x%08X\n", "colours text fill 3", s.text_color,
                s.fill_color, s.third_color);
    std::printf("    %-20s %s\n", "font_face", quoted(s.font_face, 32).c_str());
    std::printf("    %-20s %d, %u, 0x%X\n", "weight charset flags", s.font_weight, s.font_charset,
                s.draw_flags);
    std::printf("    %-20s %d\n", "max_length", s.max_length);
    print_words("reserved 6 7", &s.reserved_6, 1);
    print_words("", s.reserved_7, 2);
    print_words("reserved_8", s.reserved_8, 7);
    print_words("reserved_9", s.reserved_9, 4);
  } else if (h.element_type == Slider) {
    auto& s = *reinterpret_cast<SliderElement*>(e);
    // The label is chosen by comparing the axis pointer with the address of axis_x.
    for (const SliderAxis* a : {&s.axis_x, &s.axis_y}) {
      print_variable(a == &s.axis_x ? "axis_x source" : "axis_y source", a->source);
      std::printf("    %-20s %p, scale %g, reserved %u\n", "callback", reinterpret_cast<void*>(a->callback),
                  a->scale, a->reserved_1);
    }
    print_words("reserved_5", s.reserved_5, 5);
  }
  if (h.failure_list) {
    std::printf("    failure list:\n");
    for (FailureBinding* f : b.failures(e))
      std::printf("      key %u, action %u, reserved %u\n", f->failure_key, f->action, f->reserved_1);
  }
}

void dump_module(const Module& m) {
  const ModuleLinkage& l = *m.linkage;
  std::printf("module %s (export name \"%s\")\n", m.path.c_str(), m.pe.export_name.c_str());
  std::printf("Linkage %p: linkage_id 0x%X, module_init %p, module_deinit %p, reserved %u %u %u, gauges",
              static_cast<void*>(m.linkage), l.linkage_id, reinterpret_cast<void*>(l.module_init),
              reinterpret_cast<void*>(l.module_deinit), l.reserved[0], l.reserved[1], l.reserved[2]);
  // Runs to size() inclusive, so the slot just after the last gauge is printed too.
  for (size_t i = 0; i <= m.gauges.size(); ++i) std::printf(" %p", static_cast<void*>(l.gauges[i]));
  std::printf("\n");
  std::printf("ImportTable %p: id 0x%X, services %p, end %u %p\n", static_cast<void*>(m.import_table),
              m.import_table->services_id, static_cast<void*>(m.import_table->services),
              m.import_table->end_id, m.import_table->end_pointer);
}

void dump_gauge(Gauge& b) {
  const Module& m = b.module;
  const GaugeHeader& h = *b.header;
  // Tests only that the first byte of the name lies in the module's records before it is read as
  // text.
  const bool name_ok = m.module_record(h.name, 1);
  std::printf("GaugeHeader %p: header_id %u, name %s, elements %p\n", static_cast<void*>(b.header),
              h.header_id, name_ok ? quoted(h.name, 64).c_str() : "(not readable)",
              static_cast<void*>(h.elements));
  for (Routine r : kRoutines) std::printf("  %-20s %p\n", routine_name(r), routine_address(h, r));
  std::printf("  host_param_0 %u, host_param_1 %u\n", h.host_param_0, h.host_param_1);
  print_words("host_reserved", h.host_reserved, 10);
  std::printf("elements, in tree order:\n");
  for (ElementHeader* e : b.elements()) print_element(b, e);

  std::printf("mouse list %p:\n", static_cast<void*>(b.mouse_list));
  for (MouseArea* a : b.mouse_areas()) {
    const char* kind = mouse_area_kind_name(a->kind);  // the walk stops before a record of no kind
    std::printf("  %-9s box %d, %d, %d x %d, cursor %d, help_id 0x%X, events 0x%X, handler %p, "
                "reserved %u %u\n",
                kind ? kind : "?", a->x, a->y, a->width, a->height, a->cursor, a->help_id,
                a->event_flags, reinterpret_cast<void*>(a->handler), a->reserved_1, a->reserved_2);
  }
}

void dump_resources(const Module& m) {
  std::printf("resources:\n");
  for (const PeResource& r : m.pe.resources) {
    std::printf("  type %u, id %u, language %u, %u bytes", r.type, r.id, r.language, r.size);
    BITMAPINFOHEADER info;
    // RT_BITMAP is a numeric resource type, so the cast lets it be compared with the stored type.
    // The header is read only when the read at the resource's address succeeds.
    if (r.type == uintptr_t(RT_BITMAP) && m.pe.read(r.rva, info)) {
      // A negative biHeight marks a top-down bitmap, so the height is printed as its absolute
      // value.
      const LONG height = info.biHeight < 0 ? -info.biHeight : info.biHeight;
      std::printf(": bitmap %ld x %ld, %u bits, %s, %s", static_cast<long>(info.biWidth), static_cast<long>(height),
                  info.biBitCount, info.biHeight > 0 ? "bottom-up" : "top-down",
                  info.biCompression ? "compressed" : "uncompressed");
    }
    if (r.type == uintptr_t(RT_VERSION)) std::printf(": version");
    std::printf("\n");
  }
}

}  // namespace

// Opens the gauges, refuses a click when there are several, and applies the arguments to the first
// gauge. It then runs one more update of every gauge, checks the records, and prints the module,
// each gauge with its readings, the resources and the host's service calls. The exit status comes
// from report_faults.
int command_dump(int argc, char** argv, const Options& options) {
  Host host;
  int status = 0;
  // An empty list means open_gauges has already reported the problem and set `status`.
  const std::vector<Gauge*> gauges = open_gauges(host, argv[2], options, status);
  if (gauges.empty()) return status;
  // A click goes to one gauge: with several, the gauge must be named.
  for (int i = 3; i < argc && gauges.size() > 1; ++i)
    if (!_strnicmp(argv[i], "click=", 6)) {
      // The argument after MODULE is number 1, so argv[3] is reported as argument 1.
      std::fprintf(stderr, "error: argument %d, \"%s\": a click goes to one gauge, and %s holds %zu: %s; "
                   "name one as %s\n", i - 2, argv[i], argv[2], gauges.size(),
                   gauges[0]->module.gauge_names().c_str(), shell_word(std::string(argv[2]) + "!GAUGE").c_str());
      return 2;
    }
  const auto update = [&] {
    for (Gauge* g : gauges) g->routine(Routine::Update);  // the host evaluates the callbacks
  };
  // Arguments go only to the first gauge, but the update they may request runs on all of them. A
  // bad argument exits with 2.
  if (!apply_arguments(*gauges[0], argc, argv, 3, update)) return 2;
  update();
  for (Gauge* g : gauges) g->check_records();  // again: a gauge may write into its records as it runs
  dump_module(gauges[0]->module);
  for (Gauge* g : gauges) {
    dump_gauge(*g);
    print_readings(*g);
  }
  dump_resources(gauges[0]->module);
  std::printf("service calls:\n");
  for (const ServiceCall& c : host.calls) {
    std::printf("  0x%02X %-22s", c.offset, service_name(c.offset));
    for (int i = 0; i < c.arg_count; ++i) std::printf(" 0x%08X", c.args[i]);
    std::printf("\n");
  }
  return report_faults(host);
}
