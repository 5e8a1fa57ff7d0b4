// The vector editor's element model: the element kinds and flag bits as the
// editor reads them, the editor state with its drawing settings, and the
// operations on the flat element array that the rest of the editor builds on.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "library/vectors/vector.h"

namespace qe::vecedit {

// Element kinds: bits 0-5 of byte 0 (`code`).
enum ElementKind : int {
  kPos = 0, kLine, kRect, kFrect, kCircle, kFcircle, kText, kFont, kLineAttr, kWriteMode,
  kBitmap, kBitmapFrom, kArrow, kArrow2, kEllipse, kFellipse, kRotate, kRotatePos, kCircleArc,
  kEllipseArc, kCirclePie, kEllipsePie, kAngle, kCross, kCircle2, kBitmapMem, kPosPolyline,
  kTextBox, kPosPolygon, kTextW, kFillAttr, kTransparencyObject, kTransparencyVector,
  kTextWriteMode, kBitmapBox, kGroupStart, kGroupEnd, kName, kAnimationReference, kAnimate,
  kClipping, kSurroundingBox, kVariableVectorMode, kShadow, kFaceEffect, kAnimateMode,
  kFillColor, kLineColor, kTextColor, kScale, kScaleMark,
  kKindCount
};

// Byte 0 besides the kind.
constexpr uint8_t kKindMask = 0x3f;
constexpr uint8_t kMarked = 0x40;     // in the selection; a marked group start reads 99
constexpr uint8_t kHighlight = 0x80;  // only in copies sent to the server
constexpr uint8_t kMarkedGroup = kGroupStart | kMarked;

// Byte 2 (`p2`): the flags. Byte 1 (`p1`) is a colour or a sub-kind.
constexpr uint8_t kOutlineColour = 0x01;  // byte 3 holds the outline colour
constexpr uint8_t kAnimationPath = 0x04;  // path of the animation numbered in byte 3
constexpr uint8_t kRelative = 0x08;       // relative to the enclosing group's start
constexpr uint8_t kFigureOption = 0x10;   // polyline closed
constexpr uint8_t kCurve = 0x20;          // curve point; pie instead of arc
constexpr uint8_t kAnimatedFigure = 0x80; // on a figure start, set before sending
constexpr uint8_t kNoColour = 255;

// The sentinels of an empty bounding box.
constexpr int32_t kBoxMin = 1000000000;
constexpr int32_t kBoxMax = -1000000000;

inline int kind_of(const vector_element& e) { return e.code & kKindMask; }
// Kinds that start a figure: POS, POS_POLYLINE, POS_POLYGON, GROUP_START.
bool is_figure_starter(int kind);
// Kinds whose element carries a second point in value 1/2.
bool is_point_shape(int kind);
// The kind's name as the element list shows it; "?" beyond the 51 kinds.
const char* kind_name(int kind);

// A packed colour: bits 0-7, 8-15, 16-23 and 24-30 the four components, bit
// 31 present. The first component reads only its low 4 bits, the fourth 7
// bits; the first colour of WRITEMODE also drops bit 3 of its fourth.
void unpack_colour(uint32_t word, int32_t out[4], bool writemode_first = false);
uint32_t pack_colour(const int32_t in[4]);

// One level of scale marks. Colours are -1 for none; the value quadruples
// are the bytes of the SHADOW and FACE_EFFECT words.
struct mark_record {
  int32_t flags;  // 0x2 labels with font, 0x4 second shadow, 0x8 second face effect,
                  // 0x10/0x20 label options, 0x40 shadow, 0x80 face effect
  int32_t kind;   // 0..4
  int32_t width, length, third;  // 10 bits each
  int32_t offset1, offset2;      // signed 16 bits
  int32_t colour;
  int32_t font_size, font_value1, font_value2, font_value3, font_colour;
  int32_t line_width, line_style1, line_style2, line_colour;
  int32_t fill_value1, fill_value2, fill_value3, fill_colour;
  int32_t write1[3], write2[3];
  int32_t rotation_flag, angle;
  int32_t shadow[4], shadow2[4];
  int32_t shadow_colour, shadow_colour2;
  int32_t face[4], face2[4];
  int32_t face_colour, face_colour2;
};

struct scale_settings {
  int32_t flags;       // bit 0 scale on, bit 1 the scale's own option
  int32_t label_kind;  // 0 by mark count, 1 by label step
  int32_t mark_count, sub_count, sub_sub_count, label_step;
  int32_t first, last;
  char16_t first_label[100], last_label[100];
  int32_t label_position;
  mark_record marks[3];
};

// The editor's state. In memory only: the pointer fields grow on 64 bits, and
// nothing here is written to a file or the wire as it is.
struct vecedit_state {
  vector_element* elements;  // owned, from the library's heap
  int32_t count;
  int32_t current;  // -1: none
  // The settings block: from fill_colour to face_diffusion.
  int32_t fill_colour;  // 254: not filled
  int32_t fill_gradient_colour;
  int32_t fill_gradient;
  int32_t line_colour;  // 254: no line
  int32_t line_gradient_colour;
  int32_t line_gradient;
  int32_t text_colour;
  int32_t text_gradient_colour;
  int32_t text_gradient;
  int32_t line_thickness;
  int32_t line_thickness_flag;
  int32_t line_style;
  int32_t gradient1[4];
  int32_t gradient2[4];
  int32_t text_gradient_packed[4];
  int32_t font_value;
  int32_t font_style;
  int32_t font_flag;
  int32_t text_align;
  int32_t rotation;
  int32_t rotation_x, rotation_y;
  int32_t tool;
  int32_t hit_tolerance;
  int32_t reserved_after_tolerance;
  int32_t zoom;  // kept by the settings reset
  int32_t reserved_after_zoom;
  int32_t start_angle, open_angle;
  int32_t angle_kind;  // 129 arc, 130 pie
  int32_t drag_x1, drag_y1, drag_x2, drag_y2;  // kept by the settings reset
  int32_t reserved_after_drag;
  int32_t shadow_mode, shadow_extra, shadow_distance, shadow_direction, shadow_transparency, shadow_colour,
      shadow_reserved, shadow_diffusion;
  int32_t face_mode, face_extra, face_distance, face_direction, face_transparency, face_colour, face_option,
      face_diffusion;
  // End of the settings block.
  char16_t* text;
  vector_element* snapshot;
  int32_t snapshot_count;
  vector_object* object;  // the open file's structure
  vector_element* transformed;  // the list with the group transforms applied
  int32_t transformed_count;
  int32_t construction_count;  // elements of the figure still being drawn at the list's end
  int32_t polygon_point;       // index of the polygon point the panels show, -1: none
  scale_settings scale;        // of the current figure, for the scale panels
};

// A cleared array of n elements (at least room for one) on the library's heap.
vector_element* vecedit_alloc_elements(int n);
// Room for `extra` cleared elements behind the count, which stays.
bool vecedit_grow(vecedit_state& state, int extra);
// Puts n elements in front of index `at`, then re-binds and sets the count.
bool vecedit_insert_elements(vecedit_state& state, int at, const vector_element* elements, int n);
void vecedit_remove_elements(vecedit_state& state, int at, int n);

// The settings new figures get; made on first use.
vecedit_state& vecedit_defaults();
// A zero-filled state with current -1 and the defaults' settings.
void vecedit_state_init(vecedit_state& state);
// Copies the defaults' settings; zoom and the drag rectangle stay.
void vecedit_reset_settings(vecedit_state& state);

int vecedit_is_marked(const vecedit_state& state, int index);
int vecedit_any_marked(const vecedit_state& state);
// Re-binds every animation path of the old count, then sets the count.
void vecedit_set_count(vecedit_state& state, int n);
int vecedit_bind_path(vecedit_state& state, int number, int index, int mode);

inline int vecedit_packed_x(int32_t word) { return static_cast<int16_t>(word & 0xffff); }
inline int vecedit_packed_y(int32_t word) { return static_cast<int16_t>((static_cast<uint32_t>(word) >> 16) & 0xffff); }

void vecedit_clear_variable_values(vector_element* elements, int n);
void vecedit_save_animation_values(const vector_element* elements, int n);
void vecedit_restore_animation_values(vector_element* elements, int n);
void vecedit_clear_renumber_marks(vector_element* elements, int n);

// The table of saved animation values, as the test of a file reads it.
struct SavedValue {
  std::string name;
  int32_t value;
};
const std::vector<SavedValue>& saved_animation_values();

// SHADOW and FACE_EFFECT to and from the settings.
vector_element make_shadow(const vecedit_state& state);
vector_element make_face_effect(const vecedit_state& state);
void read_shadow(const vector_element& e, vecedit_state& state);
void read_face_effect(const vector_element& e, vecedit_state& state);

}  // namespace qe::vecedit
