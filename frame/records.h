// The records a gauge module shares with the host's panel system.
//
// The host reads and writes these by byte offset, so every size and offset
// below is part of the binary contract and is pinned with static_assert.
// Packing is 4 bytes: a double gets no 8-byte alignment (ModuleVariable.value
// lies at 12). All records live in the module's writable static data.
//
// "module" / "host" in a field comment says who writes the field; reserved
// words are zero and never touched by the module.
#pragma once

#include <cstddef>
#include <cstdint>

#define HOST_CALL __attribute__((stdcall))  // callee removes its arguments

#pragma pack(push, 4)

struct ElementHeader;
struct ModuleVariable;
struct MouseArea;
struct GaugeHeader;

// ---------------------------------------------------------------------------
// Host variables

enum HostVariable : uint32_t {
  NoVariable = 0,      // names no variable
  Auxiliary = 1,       // named by the homing readout, never read
  Latitude = 71,       // metres along a 40,007,000 m meridian, north positive
  Longitude = 72,      // 2^48 units per full turn, eastward
  Heading = 86,        // degrees clockwise from north
  LubePressure = 148,  // 16384 = 100 PSI
};

// The gauge's window on one host variable.
struct ModuleVariable {
  uint32_t token;          // module: HostVariable token
  uint32_t reserved_1;     // zero
  uint32_t reserved_2;     // zero
  double value;            // host: the variable's current value
  uint32_t reserved_3[2];  // zero
};
static_assert(sizeof(ModuleVariable) == 28);
static_assert(offsetof(ModuleVariable, value) == 12);
static_assert(offsetof(ModuleVariable, reserved_3) == 20);

// ---------------------------------------------------------------------------
// Callbacks. A double result travels in ST(0), which is 80 bits wide; the
// callbacks return long double so they can hand back any bit pattern as it
// came, without a 64-bit load that would trap on a signalling NaN.

// The 8 bytes of a double passed by value, read as bits, never loaded.
struct F64Arg {
  uint32_t lo;
  uint32_t hi;
};
static_assert(sizeof(F64Arg) == 8);

using VariableCallback = long double(HOST_CALL*)(ModuleVariable* source);  // pops 4
using TextCallback = long double(HOST_CALL*)(F64Arg value);                // pops 8
using MouseHandler = uint32_t(HOST_CALL*)(uint32_t arg_1, uint32_t arg_2); // pops 8
using ModuleRoutine = void(HOST_CALL*)();                                  // pops 0
using GaugeRoutine = uint32_t(HOST_CALL*)();                               // pops 0
using GaugeRoutineArg = uint32_t(HOST_CALL*)(uint32_t arg);                // pops 4

// ---------------------------------------------------------------------------
// Host services: the host writes the address of its table into
// ImportTable.services before it calls anything else in the module.

using ElementService = uint32_t(HOST_CALL*)(ElementHeader* element);
using ElementArgService = uint32_t(HOST_CALL*)(ElementHeader* element, uint32_t arg);
using MouseService = uint32_t(HOST_CALL*)(MouseArea* list, GaugeHeader* header);
using MouseInstallService = uint32_t(HOST_CALL*)(MouseArea* list, GaugeHeader* header,
                                                 void* host_image_plus_4);
using EventService = uint32_t(HOST_CALL*)(uint32_t event, uint32_t parameter);
using ReadVariableService = uint32_t(HOST_CALL*)(ModuleVariable* variable);

struct PanelServices {
  void* other_0[24];                          // 0x00 host entries the gauges do not use
  ElementService query_elements;              // 0x60 (element)
  ElementArgService install_elements;         // 0x64 (element, install argument); sets host_image
  ElementService initialize_elements;         // 0x68 (element)
  ElementService update_elements;             // 0x6C (element)
  ElementArgService generate_elements;        // 0x70 (element, phase)
  ElementService draw_elements;               // 0x74 (element)
  void* other_78;                             // 0x78
  ElementService uninstall_elements;          // 0x7C (element)
  MouseInstallService install_mouse_areas;    // 0x80 (list, header, host_image + 4)
  MouseService register_mouse_areas;          // 0x84 (list, header)
  MouseService uninstall_mouse_areas;         // 0x88 (list, header)
  void* other_8c;                             // 0x8C
  EventService trigger_event;                 // 0x90 (0x10000, 0)
  void* other_94[3];                          // 0x94
  ReadVariableService read_variable;          // 0xA0 (variable): fills its value
};
static_assert(offsetof(PanelServices, query_elements) == 0x60);
static_assert(offsetof(PanelServices, install_elements) == 0x64);
static_assert(offsetof(PanelServices, initialize_elements) == 0x68);
static_assert(offsetof(PanelServices, update_elements) == 0x6C);
static_assert(offsetof(PanelServices, generate_elements) == 0x70);
static_assert(offsetof(PanelServices, draw_elements) == 0x74);
static_assert(offsetof(PanelServices, uninstall_elements) == 0x7C);
static_assert(offsetof(PanelServices, install_mouse_areas) == 0x80);
static_assert(offsetof(PanelServices, register_mouse_areas) == 0x84);
static_assert(offsetof(PanelServices, uninstall_mouse_areas) == 0x88);
static_assert(offsetof(PanelServices, trigger_event) == 0x90);
static_assert(offsetof(PanelServices, read_variable) == 0xA0);
static_assert(sizeof(PanelServices) == 0xA4);

// The entries of PanelServices the gauges call, by their field names, which
// the bench's reports use too.
#define PANEL_SERVICES_USED(X)                                                           \
  X(query_elements) X(install_elements) X(initialize_elements) X(update_elements)        \
  X(generate_elements) X(draw_elements) X(uninstall_elements) X(install_mouse_areas)     \
  X(register_mouse_areas) X(uninstall_mouse_areas) X(trigger_event) X(read_variable)

constexpr uint32_t ClickEvent = 0x10000;  // sent through trigger_event on a click

// ---------------------------------------------------------------------------
// Module linkage

constexpr uint32_t LinkageId = 0x13;
constexpr uint32_t ServicesEntryId = 0x0F;
constexpr uint32_t GaugeHeaderId = 610;

// Exported as "Linkage" (ordinal 2): how the host finds the gauges. A
// module holds one or more; the host walks the list to its null pointer.
template <size_t GaugeCount>
struct ModuleLinkageOf {
  uint32_t linkage_id;                    // module: 0x13
  ModuleRoutine module_init;              // module: called by the host, does nothing
  ModuleRoutine module_deinit;            // module: called by the host, does nothing
  uint32_t reserved[3];                   // zero
  GaugeHeader* gauges[GaugeCount + 1];    // module: each gauge, then null
};
using ModuleLinkage = ModuleLinkageOf<1>;  // our modules: one gauge
static_assert(sizeof(ModuleLinkage) == 32);
static_assert(offsetof(ModuleLinkage, module_init) == 4);
static_assert(offsetof(ModuleLinkage, module_deinit) == 8);
static_assert(offsetof(ModuleLinkage, gauges) == 24);
static_assert(sizeof(ModuleLinkageOf<3>) == 40);
static_assert(offsetof(ModuleLinkageOf<3>, gauges) == 24);

// Exported as "ImportTable" (ordinal 1): (identifier, pointer) entries, then
// an all-zero end entry.
struct ImportTable {
  uint32_t services_id;     // module: 0x0F
  PanelServices* services;  // host: its service table, written before any call
  uint32_t end_id;          // zero: end entry
  void* end_pointer;        // zero: end entry
};
static_assert(sizeof(ImportTable) == 16);
static_assert(offsetof(ImportTable, services) == 4);

using ElementList = ElementHeader*[2];  // one element, then null
static_assert(sizeof(ElementList) == 8);

struct GaugeHeader {
  uint32_t header_id;                 // module: 610
  const char* name;                   // module: the gauge's name
  ElementHeader** elements;           // module: root ElementList, background first
  GaugeRoutine gauge_query;           // module
  GaugeRoutineArg gauge_install;      // module: takes the install argument
  GaugeRoutine gauge_initialize;      // module
  GaugeRoutine gauge_update;          // module
  GaugeRoutineArg gauge_generate;     // module: takes the phase
  GaugeRoutine gauge_draw;            // module
  GaugeRoutine gauge_uninstall;       // module
  uint32_t host_param_0;              // module: zero
  uint32_t host_param_1;              // module: 100 or 101, the host's meaning
  uint32_t host_reserved[10];         // zero; the module never touches them
};
static_assert(sizeof(GaugeHeader) == 88);
static_assert(offsetof(GaugeHeader, elements) == 8);
static_assert(offsetof(GaugeHeader, gauge_query) == 12);
static_assert(offsetof(GaugeHeader, gauge_uninstall) == 36);
static_assert(offsetof(GaugeHeader, host_param_0) == 40);
static_assert(offsetof(GaugeHeader, host_param_1) == 44);
static_assert(offsetof(GaugeHeader, host_reserved) == 48);

// The header's routine fields, in their order, which is the order of the
// host's calls; the bench's reports name the routines so.
#define GAUGE_HEADER_ROUTINES(X) \
  X(gauge_query) X(gauge_install) X(gauge_initialize) X(gauge_update) X(gauge_generate) X(gauge_draw) X(gauge_uninstall)

// ---------------------------------------------------------------------------
// Elements

// The element types, each with its value and record; the names are the
// bench's words for them too.
#define GAUGE_ELEMENT_TYPES(X) \
  X(StaticImage, 0)  /* StaticImageElement */ \
  X(Needle, 1)       /* NeedleElement */ \
  X(String, 2)       /* StringElement */ \
  X(Slider, 3)       /* SliderElement */
#define GAUGE_ENUM_ENTRY(name, value) name = value,
#define GAUGE_NAME_CASE(name, value) \
  case value:                        \
    return #name;

enum ElementType : uint32_t { GAUGE_ELEMENT_TYPES(GAUGE_ENUM_ENTRY) };
constexpr const char* element_type_name(uint32_t type) {  // null for no type
  switch (type) { GAUGE_ELEMENT_TYPES(GAUGE_NAME_CASE) }
  return nullptr;
}

enum ImageFlags : uint32_t {
  Hidden = 0x40000000,  // while set, the host does not show the element
};

struct FailureBinding {
  uint32_t failure_key;  // module: host failure number; 0 ends the list
  uint32_t action;       // module: host action number
  uint32_t reserved_1;   // zero
};
static_assert(sizeof(FailureBinding) == 12);

// Opens every element record; the record's address is the header's.
struct ElementHeader {
  ElementType element_type;       // module
  int32_t resource_id;            // module: bitmap resource number, -1 for none
  int32_t position_x;             // module: on the background, pixels
  int32_t position_y;             // module
  uint32_t reserved_1[2];         // zero
  int32_t origin_x;               // module: point of the bitmap put on the position
  int32_t origin_y;               // module
  GaugeHeader* gauge_header;      // module: the owning gauge
  uint32_t reserved_2;            // zero
  ElementHeader** following_elements;  // module: elements over this one, or null
  FailureBinding* failure_list;   // module: or null
  uint32_t image_flags;           // module; the homing dot toggles Hidden at run time
  uint32_t reserved_3;            // zero
  uint32_t reserved_4;            // zero
};
static_assert(sizeof(ElementHeader) == 60);
static_assert(offsetof(ElementHeader, origin_x) == 24);
static_assert(offsetof(ElementHeader, gauge_header) == 32);
static_assert(offsetof(ElementHeader, following_elements) == 40);
static_assert(offsetof(ElementHeader, failure_list) == 44);
static_assert(offsetof(ElementHeader, image_flags) == 48);

struct StaticImageElement {
  ElementHeader header;     // module
  void* host_image;         // host: its image record, filled by install_elements
  uint32_t reserved_5[4];   // zero
};
static_assert(sizeof(StaticImageElement) == 80);
static_assert(offsetof(StaticImageElement, host_image) == 60);

struct NeedleMapPoint {
  int32_t x;               // module: dial point, background pixels
  int32_t y;               // module
  double value;            // module: callback result that points at (x, y)
  uint32_t reserved_1[2];  // zero
};
static_assert(sizeof(NeedleMapPoint) == 24);
static_assert(offsetof(NeedleMapPoint, value) == 8);

struct NeedleElement {
  ElementHeader header;        // module: position = dial centre, origin = turning point
  ModuleVariable source;       // module (token), host (value)
  VariableCallback callback;   // module: called with &source
  uint32_t reserved_5[3];      // zero
  int32_t setting_1;           // module: host setting
  int32_t setting_2;           // module: host setting
  NeedleMapPoint* point_table; // module: rows ascending by value
  int32_t point_count;         // module
  int32_t setting_3;           // module: host setting
  uint32_t reserved_6[25];     // zero
};
static_assert(sizeof(NeedleElement) == 224);
static_assert(offsetof(NeedleElement, source) == 60);
static_assert(offsetof(NeedleElement, callback) == 88);
static_assert(offsetof(NeedleElement, setting_1) == 104);
static_assert(offsetof(NeedleElement, point_table) == 112);
static_assert(offsetof(NeedleElement, point_count) == 116);
static_assert(offsetof(NeedleElement, setting_3) == 120);

struct SliderAxis {
  ModuleVariable source;       // module (token), host (value)
  VariableCallback callback;   // module: called with &source, returns the axis value
  double scale;                // module: pixels per unit of the axis value
  uint32_t reserved_1;         // zero
};
static_assert(sizeof(SliderAxis) == 44);
static_assert(offsetof(SliderAxis, callback) == 28);
static_assert(offsetof(SliderAxis, scale) == 32);

struct SliderElement {
  ElementHeader header;     // module: position of the origin at zero offsets
  SliderAxis axis_x;        // horizontal
  SliderAxis axis_y;        // vertical
  uint32_t reserved_5[5];   // zero
};
static_assert(sizeof(SliderElement) == 168);
static_assert(offsetof(SliderElement, axis_x) == 60);
static_assert(offsetof(SliderElement, axis_x) + offsetof(SliderAxis, scale) == 92);
static_assert(offsetof(SliderElement, axis_y) == 104);

struct StringElement {
  ElementHeader header;        // module: resource_id -1, position = box corner
  ModuleVariable sources[3];   // module (tokens), host (values)
  uint32_t reserved_5[9];      // zero
  TextCallback callback;       // module: writes the text
  char* text;                  // host: its text buffer
  uint32_t reserved_6;         // zero
  int32_t box_width;           // module: pixels
  int32_t box_height;          // module: pixels
  uint32_t reserved_7[2];      // zero
  uint32_t text_color;         // module: 0x00BBGGRR
  uint32_t fill_color;         // module: 0x00BBGGRR
  uint32_t third_color;        // module: 0x00BBGGRR, the host's use
  uint32_t reserved_8[7];      // zero
  char font_face[32];          // module: zero-padded ASCII
  int32_t font_weight;         // module: Windows font weight
  uint32_t font_charset;       // module: Windows character set
  uint32_t draw_flags;         // module: Windows DrawText format
  int32_t max_length;          // module: most characters of text
  uint32_t reserved_9[4];      // zero
};
static_assert(sizeof(StringElement) == 312);
static_assert(offsetof(StringElement, sources) == 60);
static_assert(offsetof(StringElement, sources) + sizeof(ModuleVariable) == 88);
static_assert(offsetof(StringElement, sources) + 2 * sizeof(ModuleVariable) == 116);
static_assert(offsetof(StringElement, callback) == 180);
static_assert(offsetof(StringElement, text) == 184);
static_assert(offsetof(StringElement, box_width) == 192);
static_assert(offsetof(StringElement, text_color) == 208);
static_assert(offsetof(StringElement, font_face) == 248);
static_assert(offsetof(StringElement, font_weight) == 280);
static_assert(offsetof(StringElement, draw_flags) == 288);
static_assert(offsetof(StringElement, max_length) == 292);

// ---------------------------------------------------------------------------
// Mouse areas: a contiguous list of nested groups, ended by ListEnd.

// ListEnd: the last record of the list. Parent: opens a group; its box is
// the group's. Child: one area inside the innermost open group. ParentEnd:
// closes the innermost group.
#define GAUGE_MOUSE_AREA_KINDS(X) X(ListEnd, 0) X(Parent, 1) X(Child, 2) X(ParentEnd, 3)

enum MouseAreaKind : uint32_t { GAUGE_MOUSE_AREA_KINDS(GAUGE_ENUM_ENTRY) };
constexpr const char* mouse_area_kind_name(uint32_t kind) {  // null for no kind
  switch (kind) { GAUGE_MOUSE_AREA_KINDS(GAUGE_NAME_CASE) }
  return nullptr;
}

// The mouse events an area selects in event_flags; the one the gauges use.
constexpr uint32_t MouseLeftPress = 0x20000000;  // the left button pressed

struct MouseArea {
  MouseAreaKind kind;     // module
  int32_t x;              // module: left edge
  int32_t y;              // module: top edge
  int32_t width;          // module
  int32_t height;         // module
  int32_t cursor;         // module: host cursor number, -1 for none
  uint32_t help_id;       // module: host help number, 0 for none
  uint32_t event_flags;   // module: events that call the handler
  uint32_t reserved_1;    // zero
  MouseHandler handler;   // module: or null
  uint32_t reserved_2;    // zero
};
static_assert(sizeof(MouseArea) == 44);
static_assert(offsetof(MouseArea, cursor) == 20);
static_assert(offsetof(MouseArea, event_flags) == 28);
static_assert(offsetof(MouseArea, handler) == 36);

// Records that close a group or the list carry cursor -1 and nothing else.
constexpr MouseArea mouse_parent_end = {.kind = ParentEnd, .cursor = -1};
constexpr MouseArea mouse_list_end = {.kind = ListEnd, .cursor = -1};

#pragma pack(pop)
