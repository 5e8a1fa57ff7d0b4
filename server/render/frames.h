// Object borders: frames of 24 corner styles, two-colour 3D rectangles, the ring
// frames that give buttons, fields and panels their raised or sunken look, button
// bevels, rounded boxes, the drop-down arrow, and the current 3D colours.
// Coordinates are relative to the drawing origin, y upwards.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;
struct corner_list;

// The top bit of a frame style asks for anti-aliased corners.
inline constexpr uint32_t kSmoothCorners = 0x80000000u;

// State flags of frames.
inline constexpr int kFlagFrameKeepBackground = 114;
inline constexpr int kFlagFrameRingsOnly = 88;  // every 3D frame one ring of kind 1
inline constexpr int kFlagPlainInside = 99;
inline constexpr int kFlagIn3dFrame = 122;
inline constexpr int kFlagGradientSides = 173;
inline constexpr int kFlagNoRings = 259;
inline constexpr int kFlagNoOuterBevel = 150;

// The packed triple of the 3D colours: base + light * 256 + dark * 65536.
int32_t current_3d_triple();
// The colour becomes the 3D base with its shade pair; the previous triple.
int32_t set_3d_colors(int32_t colour);
// The same for the design background behind the object (after resolving its colour).
int32_t set_3d_colors_of(const obj_rec* o);
// Puts back a triple set_3d_colors returned.
void restore_3d_colors(int32_t triple);

// colour1 draws the left and top edges, colour2 the bottom and right ones; style
// 0..23 (above: 23) is the corner radius, with kSmoothCorners for smooth corners.
void draw_frame(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t style, int32_t colour1, int32_t colour2);
// The corner list at (x, y) in orientation 0 (bottom-left), 1 (top-left), 2
// (top-right) or 3 (bottom-right), its colour running from start to end; with
// `smooth` each point's coverage is its opacity.
void draw_symbol_points(int32_t x, int32_t y, const corner_list* list, int32_t orientation, int32_t start,
                        int32_t end, int32_t smooth);
// colour1 the bottom row and right column, colour2 the left column and top row.
// Flag bit 0 shortens the ends, bit 1 starts the left column a pixel higher.
void draw_3d_rect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t colour1, int32_t colour2, int32_t flags);

// Option bits of a 3D frame description.
inline constexpr int32_t kFrameLightInside = 0x20000;   // a plain inside takes the base's light shade
inline constexpr int32_t kFrameLighterSecond = 0x40000;  // the gradient runs to a lighter colour
inline constexpr int32_t kFrameSearchSecond = 0x80000;   // searched until the brightness differs
inline constexpr int32_t kFrameSearchDarker = 0x400000;
// The outermost ring at half the drawing opacity, so that it fades into what lies below.
inline constexpr int32_t kFrameHalfOpaqueOuterRing = 0x100000;

struct frame_desc {
  int32_t w, h;
  int32_t style;        // corner style, kSmoothCorners allowed
  int32_t rings;        // 0..6
  int32_t kind;
  int32_t options;
  int32_t base;         // the face colour
  int32_t second;       // -1: derived from the base
  int32_t corner_fill;  // colour of the corner squares, -1: none
};
inline constexpr int32_t kMaxRings = 6;

// The ring colours of a 3D frame: light (top-left) and dark of ring i, ring 0 outermost.
void ring_colors(int32_t base, int32_t rings, int32_t* light, int32_t* dark);
void draw_3d_frame(const frame_desc& f, int32_t x, int32_t y);
void draw_button_bevel(const frame_desc& f, int32_t x, int32_t y);
void draw_round_box(int32_t x, int32_t y, int32_t w, int32_t h, int32_t rings, int32_t colour, int32_t second,
                    int32_t flags);

// State flags and the flag bits of the drop-down arrow.
inline constexpr int kFlagDropdownSeparator = 81;
inline constexpr int kFlagDropdownSeparatorAlways = 89;
inline constexpr int32_t kArrowKeepColour = 0x1;
inline constexpr int32_t kArrowNoSeparator = 0x10;
void draw_dropdown_arrow(const QeRect& r, int32_t flags, int32_t colour, int32_t base);

}  // namespace qe
