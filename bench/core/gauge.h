// One gauge of a module: its header, its routines, its element tree (walked
// once per install, every pointer checked, tree.cpp), its mouse list, and
// the host's records it is given: the text buffers and host_image records.
#pragma once

#include <string>
#include <vector>

#include "bench/core/host.h"

// The latest value a callback gave, per element (and per axis of a slider).
struct Reading {
  ElementHeader* element = nullptr;
  int axis = -1;            // 0 = x, 1 = y for a slider, -1 otherwise
  BenchCall call;           // result in call.st0
  std::string text;         // string elements: the text written
  bool overflow = false;    // string elements: wrote outside the buffer
};

// A record of the gauge that breaks a rule of the host's: which record
// (the same words however it is broken), and the whole line.
struct RecordProblem {
  std::string record;  // "element 2 (Needle): its needle table"
  std::string line;    // "element 2 (Needle): its needle table's values do not ascend: ..."
};

class Gauge {
 public:
  Gauge(Module& module, GaugeHeader* header);
  ~Gauge();
  Gauge(const Gauge&) = delete;
  Gauge& operator=(const Gauge&) = delete;

  Module& module;
  Host& host;
  GaugeHeader* const header;

  // The header's name, as panel.cfg names the gauge: "module!name". Empty
  // when it is not a readable string of the module.
  std::string name() const;

  // One of the gauge's routines, called as the host does; its result.
  uint32_t routine(Routine routine, uint32_t argument = 0);
  // gauge_install as the host calls it when it opens the panel: every
  // command installs so, and a replay runs what check ran.
  static constexpr uint32_t kInstallArgument = 0;
  uint32_t install() { return routine(Routine::Install, kInstallArgument); }

  // What the host does while it works through the tree (in update_elements):
  // for every element in tree order, refresh its embedded variables from the
  // store and call its callbacks; the text buffers are checked after each.
  void evaluate();
  // A click at (x, y): to the innermost child area holding the point that
  // selects an event, with the event it selects (mouse_event_for: the left
  // press if it selects it). False when none does.
  bool click(int x, int y);
  // That area's handler for (x, y), with the event the area selects.
  void click_area(MouseArea* area, int x, int y);

  // The host variables the gauge reads: named in its records, and read
  // through read_variable in the calls logged so far; first seen first.
  std::vector<uint32_t> variables_read();

  // The records, walked with every pointer checked (tree.cpp); what is
  // broken is reported with Host::fault and the walk stops there.
  const std::vector<ElementHeader*>& elements();  // tree order from the root, as walked at install
  std::vector<MouseArea*> mouse_areas();          // the registered list, up to its ListEnd
  std::vector<FailureBinding*> failures(ElementHeader* e);  // up to the end row
  bool check_records();                           // header, routines, tree, bitmaps
  // What of the records the host reads at every update breaks its rules:
  // routines, pointers, needle tables ascending. Said nowhere; cheap.
  std::vector<RecordProblem> record_problems();
  std::string element_label(const ElementHeader* e);  // "element 2 (String)"
  static size_t element_size(uint32_t type);
  static const char* element_kind(uint32_t type);
  ElementHeader* first_element() const;           // the root list's element
  // The size of the gauge's picture, its background bitmap; false when
  // there is no bitmap to measure.
  bool picture_size(int& width, int& height) const;

  // What install_elements does for the host: host_image records and text
  // buffers into the elements that take them.
  void give_host_records();

  MouseArea* mouse_list = nullptr;      // registered by register_mouse_areas
  std::vector<Reading> readings;        // from the latest evaluation

  // The host's text buffers, one per string element: kTextSize bytes with
  // a guard in front and kTextTail bytes of guard behind, then a page that
  // cannot be touched, so an overrun is measured or caught, never lost.
  static constexpr size_t kTextGuard = 16, kTextSize = 64, kTextTail = 5 * 4096 - 80;
  static constexpr int kTexts = 8, kImages = 8;
  char* text_buffers[kTexts] = {};
  uint32_t host_images[kImages][8] = {};  // the host's record per static image
  uint32_t click_point[2] = {};           // what a mouse handler gets as argument 1

 private:
  void walk_elements();
  std::vector<ElementHeader*> elements_;
  bool walked_ = false;
};
