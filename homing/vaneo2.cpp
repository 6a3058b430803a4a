// vaneo2: the homing gauge, a 63 x 63 dial. One click anywhere marks the
// present position as home and switches homing on or off; a blue-violet dot
// on a 24.5-pixel circle shows the home point's bearing from the nose, and
// the readout its distance in nautical miles, or "OFF".
//
// Tree: the face (bitmap 4096), the readout over it, the dot (bitmap 8192)
// over that. The routines are in navigation.cpp.
#include "frame/gauge_routines.h"
#include "frame/module.h"
#include "homing/navigation.h"

extern GaugeHeader vaneo2_gauge;
extern ElementList vaneo2_root;
extern MouseArea vaneo2_mouse_areas[6];

static void HOST_CALL module_init() {}
static void HOST_CALL module_deinit() {}

// With both offsets zero the dot's centre pixel covers the face's (31, 31);
// the axis scales turn the callbacks' "ahead" into "up" on the screen.
constinit SliderElement vaneo2_dot = {
    .header =
        {
            .element_type = Slider,
            .resource_id = 8192,
            .position_x = 29,
            .position_y = 29,
            .gauge_header = &vaneo2_gauge,
            .following_elements = nullptr,
            .failure_list = nullptr,
            .image_flags = 0x7,  // dot_x_position adds Hidden while homing is off
        },
    .axis_x = {.source = {.token = NoVariable}, .callback = dot_x_position, .scale = 1.0},
    .axis_y = {.source = {.token = NoVariable}, .callback = dot_y_position, .scale = -1.0},
};

constinit ElementList vaneo2_readout_over = {&vaneo2_dot.header, nullptr};

// Box x 14 to 48, y 20 to 46: white text on dark blue-grey.
constinit StringElement vaneo2_readout = {
    .header =
        {
            .element_type = String,
            .resource_id = -1,
            .position_x = 14,
            .position_y = 20,
            .gauge_header = &vaneo2_gauge,
            .following_elements = vaneo2_readout_over,
            .failure_list = nullptr,
            .image_flags = 0x6,
        },
    .sources = {{.token = Latitude}, {.token = Longitude}, {.token = Auxiliary}},
    .callback = distance_readout,
    .text = nullptr,
    .box_width = 35,
    .box_height = 27,
    .text_color = 0x00FFFFFF,
    .fill_color = 0x00312121,
    .third_color = 0x005C5C5C,
    .font_face = "Courier New Bold",
    .font_weight = 400,
    .font_charset = 1,
    .draw_flags = 0x25,  // centred both ways, single line
    .max_length = 3,
};

constinit ElementList vaneo2_face_over = {&vaneo2_readout.header, nullptr};

constinit StaticImageElement vaneo2_face = {
    .header =
        {
            .element_type = StaticImage,
            .resource_id = 4096,
            .position_x = 0,
            .position_y = 0,
            .gauge_header = &vaneo2_gauge,
            .following_elements = vaneo2_face_over,
            .failure_list = nullptr,
            .image_flags = 0x5,
        },
    .host_image = nullptr,
};

constinit ElementList vaneo2_root = {&vaneo2_face.header, nullptr};

// One click area, the whole face, in a group of its own.
constinit MouseArea vaneo2_mouse_areas[6] = {
    {.kind = Parent, .cursor = -1},
    {.kind = Parent, .width = 63, .height = 63, .cursor = -1},
    {.kind = Child, .width = 63, .height = 63, .cursor = 5, .event_flags = MouseLeftPress,
     .handler = toggle_homing},
    mouse_parent_end,
    mouse_parent_end,
    mouse_list_end,
};

constinit GaugeHeader vaneo2_gauge = {
    .header_id = GaugeHeaderId,
    .name = "vaneo2",
    .elements = vaneo2_root,
    GAUGE_ROUTINES(vaneo2_gauge, vaneo2_root, vaneo2_mouse_areas),
    .host_param_0 = 0,
    .host_param_1 = 100,
};

extern "C" {  // exported as Linkage, ordinal 2
constinit ModuleLinkage Linkage = {
    .linkage_id = LinkageId,
    .module_init = module_init,
    .module_deinit = module_deinit,
    .gauges = {&vaneo2_gauge, nullptr},
};
}
