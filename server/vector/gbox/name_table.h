// The name table of a graphic box: one entry per named element, sorted by
// name, with the run-time state of its value range and animation; and the
// animation records built from it.
#pragma once
#include <cstdint>

#include "library/vectors/vector.h"
#include "server/objects/object.h"
#include "server/objects/rsc_format.h"
#include "server/vector/gbox/vector_objects.h"

namespace qe {

struct figure_style;

// Entry flags.
inline constexpr uint32_t kEntryModeParam = 0xff;    // low byte: the mode parameter
inline constexpr uint32_t kEntryAlongPath = 0x4;     // the knob moves along a path
inline constexpr uint32_t kEntryRefBit4 = 0x10;
inline constexpr uint32_t kEntryModeSliderX = 0x80;  // mode kind 3
inline constexpr uint32_t kEntryAnimated = 0x100;
inline constexpr uint32_t kEntryValueRange = 0x200;
inline constexpr uint32_t kEntryModePress = 0x400;   // mode kind 1
inline constexpr uint32_t kEntryModeSliderY = 0x800; // mode kind 4
inline constexpr uint32_t kEntryOverrides = 0x7ffff000;
inline constexpr uint32_t kEntryNameOverrides = 0x8f000;  // taken from a plain NAME's second value
inline constexpr uint32_t kEntryDrawn = 0x80000000;

inline constexpr int32_t kEmptyLow = 1000000000, kEmptyHigh = -1000000000;
inline constexpr int32_t kNoValue = -12345678;

// The attribute record of a named element.
struct gbox_attr_record {
  int32_t fill;  // byte 0 the fill colour (254 not filled), bytes 1, 2 FILLATTR's fill parameters
  int32_t line;  // byte 0 the line colour, bytes 1, 2 FILLATTR's line parameters
  int32_t text;  // byte 0 the text colour, bytes 1, 2 set by clients
  int32_t fill_transparency, line_transparency;
  int32_t text_write_mode;
  int32_t rotation;
  int32_t line_attr2, line_attr1;  // LINEATTR's second and first value
  int32_t client_byte, client_word;
  int32_t further[7];
};

// The value-range words shared with the view arithmetic of gbox_scroll_pos and
// copied into animation records. Texts and paths stay in the entry: a record
// is a snapshot and must not alias owned memory.
struct gbox_entry_state {
  int32_t anim_number;
  int32_t mode_param;
  int32_t pos_min, pos_max, pos, pos_count;
  int32_t first, last, value, value_count;
  int32_t point_index;
  int32_t range_length;
  int32_t knob_distance;
  int32_t knob_radius;
  float value_f;
  int32_t attr_value;
  int32_t pos2[2];
  int32_t travel_ms;
};

struct gbox_name_entry {
  char* name;  // owned
  int32_t element_index;
  uint32_t flags;
  gbox_entry_state s;
  char16_t* text;  // owned, null none
  int32_t path_count;
  int32_t* path;  // owned: x, y and two further words per point
  int32_t own_index;
  int32_t group_start;  // outermost enclosing group, -1 none
  int32_t first_figure, last_figure;  // both 0: not set
  int32_t sub_count;
  int32_t bounds[4];  // x0, x1, y0, y1
  int32_t* sub_rects;  // owned, x0, y0, x1, y1 each
  gbox_attr_record attrs;
};

// One per animated entry; animation numbers are matched on `s.anim_number`.
struct gbox_anim_record {
  gbox_entry_state s;
  int32_t entry;  // index into the name table
};

inline int32_t range_count(int32_t a, int32_t b) { return (a > b ? a - b : b - a) + 1; }

// The element array a box shows: its own, else the first list of its vector object.
vector_element* gbox_element_array(gbox_rec* box, int32_t* count);
// The 8-bit / 16-bit text a payload handle refers to, when it is terminated inside its block.
const char* payload_text8(int32_t handle);
const char16_t* payload_text16(int32_t handle);

int32_t gbox_find_name(const gbox_rec* box, const char* name);
void gbox_index_elements(obj_rec* object, gbox_rec* box);
void gbox_scan_animations(gbox_rec* box, uint32_t state_word, int32_t entry_index, figure_style* vs);
void build_animation_records(gbox_rec* box);
gbox_name_entry* take_name_table(gbox_rec* box, int32_t* count);
int32_t restore_entry_values(gbox_rec* box, gbox_name_entry* saved, int32_t saved_count);
int32_t first_figure_index(gbox_rec* box);
int32_t entry_of_element(gbox_rec* box, int32_t element);
gbox_name_entry* find_path_entry(figure_style* vs, gbox_rec* box, int32_t anim_number);
// The display text of a named element into `out` (room units); -1 when none.
int32_t entry_text(gbox_rec* box, int32_t element, char16_t* out, int32_t room);

// A built entry in the form the resource file carries (its strings stay the entry's).
void gbox_file_entry(const gbox_rec* box, const gbox_name_entry& e, gbox_name* out);

// Frees the entries' owned buffers and the array.
void free_name_entries(gbox_name_entry* entries, int32_t count);
// Frees the name table, animation records and caches a box holds.
void free_gbox_items(gbox_rec* box);

// Sets the box's redraw-all flag (traced).
void gbox_set_draw_new(gbox_rec* box);
void gbox_clear_draw_new(gbox_rec* box);

// The attribute record of an entry from the elements of its named element.
void gbox_element_attrs(gbox_rec* box, gbox_name_entry* entry, const vector_element* elements, int32_t count);

void free_vector_state_lists(figure_style* vs);

}  // namespace qe
