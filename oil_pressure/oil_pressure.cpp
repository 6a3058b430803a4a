// Sumpmeter1: an oil pressure dial, 101 x 101 pixels, 0 to 100 PSI, whose
// needle follows the host's LubePressure variable (16384 = 100 PSI).
//
// The gauge is data: a dial (bitmap 102) with a needle (bitmap 101) over it,
// the needle's table of dial points, a failure binding and a mouse list that
// only carries a help number. Its one routine hands the value to the host.
#include "frame/gauge_routines.h"
#include "frame/module.h"
#include "frame/result.h"

extern GaugeHeader oil_pressure_gauge;
extern ElementList oil_root;
extern MouseArea oil_mouse_areas[3];

// The host refreshes source.value before each call; the needle shows it as
// it is, and the point table does all the placing.
static long double HOST_CALL oil_needle_callback(ModuleVariable* source) {
  return as_st0(source->value);
}

static void HOST_CALL oil_module_routine() {}

// Where the needle points for each value: dial points 36 to 39 pixels from
// the centre (50, 50), 24 degrees every 10 PSI clockwise from 0 PSI at
// about 10 o'clock; 110 PSI is the last mark. The first and last rows repeat
// their neighbours' points so any value keeps the needle on the scale.
constinit NeedleMapPoint oil_needle_points[14] = {
    {.x = 21, .y = 29, .value = -99999},  // below the scale
    {.x = 21, .y = 29, .value = 0},       //   0 PSI, 215.9 deg
    {.x = 32, .y = 19, .value = 1638},    //  10 PSI
    {.x = 46, .y = 14, .value = 3277},    //  20 PSI
    {.x = 61, .y = 16, .value = 4915},    //  30 PSI
    {.x = 74, .y = 22, .value = 6554},    //  40 PSI
    {.x = 83, .y = 35, .value = 8192},    //  50 PSI
    {.x = 86, .y = 50, .value = 9830},    //  60 PSI, straight right
    {.x = 83, .y = 65, .value = 11469},   //  70 PSI
    {.x = 74, .y = 77, .value = 13107},   //  80 PSI
    {.x = 61, .y = 84, .value = 14746},   //  90 PSI
    {.x = 46, .y = 89, .value = 16384},   // 100 PSI
    {.x = 39, .y = 84, .value = 18022},   // 110 PSI, the last mark
    {.x = 39, .y = 84, .value = 99999},   // above the scale
};

constinit FailureBinding oil_needle_failures[2] = {
    {.failure_key = 2, .action = 2},
    {.failure_key = 0},  // end of list
};

constinit NeedleElement oil_needle = {
    .header =
        {
            .element_type = Needle,
            .resource_id = 101,
            .position_x = 50,  // dial centre
            .position_y = 50,
            .origin_x = 12,    // turning point in the needle bitmap
            .origin_y = 3,
            .gauge_header = &oil_pressure_gauge,
            .following_elements = nullptr,
            .failure_list = oil_needle_failures,
            .image_flags = 0x4003,
        },
    .source = {.token = LubePressure},
    .callback = oil_needle_callback,
    .setting_1 = 44,
    .setting_2 = 3,
    .point_table = oil_needle_points,
    .point_count = 14,
    .setting_3 = 5,
};

constinit ElementList oil_dial_over = {&oil_needle.header, nullptr};

constinit StaticImageElement oil_dial = {
    .header =
        {
            .element_type = StaticImage,
            .resource_id = 102,
            .position_x = 0,
            .position_y = 0,
            .gauge_header = &oil_pressure_gauge,
            .following_elements = oil_dial_over,
            .failure_list = nullptr,
            .image_flags = 0x4001,
        },
    .host_image = nullptr,
};

constinit ElementList oil_root = {&oil_dial.header, nullptr};

// No handler: the list only gives the whole gauge its help number.
constinit MouseArea oil_mouse_areas[3] = {
    {.kind = Parent, .cursor = -1, .help_id = 0xA418},
    mouse_parent_end,
    mouse_list_end,
};

constinit GaugeHeader oil_pressure_gauge = {
    .header_id = GaugeHeaderId,
    .name = "Vexo.Sumpmeter1",
    .elements = oil_root,
    GAUGE_ROUTINES(oil_pressure_gauge, oil_root, oil_mouse_areas),
    .host_param_0 = 0,
    .host_param_1 = 101,
};

extern "C" {  // exported as Linkage, ordinal 2
constinit ModuleLinkage Linkage = {
    .linkage_id = LinkageId,
    .module_init = oil_module_routine,
    .module_deinit = oil_module_routine,
    .gauges = {&oil_pressure_gauge, nullptr},
};
}
