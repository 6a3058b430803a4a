// The seven gauge routines every gauge hands the host in its GaugeHeader.
//
// Each one forwards the gauge's first root element, or its mouse list, to
// one host service and returns what the last service returned. The host does
// not say which gauge it calls, so each gauge gets its own instance of these,
// bound at build time to its header, root list and mouse list.
#pragma once

#include "frame/module.h"

template <GaugeHeader& header, ElementList& root, auto& mouse_list>
struct GaugeRoutines {
  static ElementHeader* first() { return root[0]; }
  static MouseArea* mouse() { return &mouse_list[0]; }

  static uint32_t HOST_CALL query() {
    // Reached through the header, as the host would.
    return host_services()->query_elements(header.elements[0]);
  }
  static uint32_t HOST_CALL install(uint32_t install_arg) {
    ElementHeader* element = first();
    host_services()->install_elements(element, install_arg);
    // host_image is only filled by install_elements: read it afterwards.
    auto* image = reinterpret_cast<StaticImageElement*>(element);
    void* image_plus_4 = static_cast<char*>(image->host_image) + 4;
    host_services()->install_mouse_areas(mouse(), &header, image_plus_4);
    return host_services()->register_mouse_areas(mouse(), &header);
  }
  static uint32_t HOST_CALL initialize() { return host_services()->initialize_elements(first()); }
  static uint32_t HOST_CALL update() { return host_services()->update_elements(first()); }
  static uint32_t HOST_CALL generate(uint32_t phase) {
    return host_services()->generate_elements(first(), phase);
  }
  static uint32_t HOST_CALL draw() { return host_services()->draw_elements(first()); }
  static uint32_t HOST_CALL uninstall() {
    host_services()->uninstall_mouse_areas(mouse(), &header);
    return host_services()->uninstall_elements(first());
  }
};

// Fills the header's routine fields, in header order, from the template above:
//   GAUGE_ROUTINES(oil_pressure_gauge, oil_root, oil_mouse_areas)
#define GAUGE_ROUTINES(header, root, mouse_list)                                  \
  .gauge_query = GaugeRoutines<header, root, mouse_list>::query,                  \
  .gauge_install = GaugeRoutines<header, root, mouse_list>::install,              \
  .gauge_initialize = GaugeRoutines<header, root, mouse_list>::initialize,        \
  .gauge_update = GaugeRoutines<header, root, mouse_list>::update,                \
  .gauge_generate = GaugeRoutines<header, root, mouse_list>::generate,            \
  .gauge_draw = GaugeRoutines<header, root, mouse_list>::draw,                    \
  .gauge_uninstall = GaugeRoutines<header, root, mouse_list>::uninstall
