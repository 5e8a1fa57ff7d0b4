// Themed boxes: an object or window drawn with its style record's border,
// caption, frame buttons, menu band and scroll arrows, and the edges and
// symbols these are built from.
#pragma once
#include <cstdint>

#include "library/resources/design_file.h"
#include "server/objects/area_rec.h"

namespace qe {

struct obj_rec;

// Frame symbols: the codes of the frame buttons and scroll arrows.
inline constexpr int32_t kSymbolClose = 2;
inline constexpr int32_t kSymbolMaximise = 4;
inline constexpr int32_t kSymbolMinimise = 8192;
inline constexpr int32_t kSymbolUp = 64, kSymbolDown = 128, kSymbolLeft = 512, kSymbolRight = 1024;
inline constexpr int32_t kSymbolRestore = int32_t(0x80000000u);  // with kSymbolMaximise
// Bits of a symbol's state beside the window state 0..3.
inline constexpr int32_t kSymbolPressed = 0x20000;
inline constexpr int32_t kSymbolHot = 0x40000;
// The frame colour of the box being drawn.
extern int32_t current_frame_colour;
// Colour 253 stands for the object's own colour.
inline constexpr int32_t kOwnColour = 253;

// State flags of themed frames.
inline constexpr int kFlagFrameTrace = 53;
inline constexpr int kFlagFrameButtonsOwnBuffer = 172;
inline constexpr int kFlagFullCaptions = 297;
inline constexpr int kFlagNoBorder = 210;

// Draws the object as a themed box in a state: 0 inactive, 1 active, 2 and 3
// border, caption and buttons only, 4 as 5 in the object's own colour, 5 a
// neutral look. Style -1, or one outside the ten records, draws nothing.
void draw_style_box(obj_rec* obj, uint32_t handle, const char16_t* text, int32_t unused, uint32_t attr,
                    int32_t colour, int32_t style, area_rec* areas, int32_t v_value, int32_t v_size,
                    int32_t h_value, int32_t h_size, int32_t state);
// The scroll arrows and bars of a window by its `elements` word; the frame of
// a window drawn through its own buffer draws them with this.
void draw_window_scroll_parts(obj_rec* window, const area_rec& areas, int32_t state);
// One frame button or scroll arrow. Without an area record, the one of the
// object's window; nothing when there is none or the record is not a style.
void draw_style_symbol(const design_style* record, int32_t code, int32_t one, int32_t state, obj_rec* obj,
                       const area_rec* areas);
// A 3-D edge band of w x h at x, y in colour c by the record's caption look.
void draw_style_edge(int32_t w, int32_t h, int32_t c, const design_style* record, int32_t x, int32_t y);
// Concentric rings with rounded corners.
void draw_round_frame(int32_t x, int32_t y, int32_t w, int32_t h, int32_t count, int32_t depth, int32_t radius,
                      int32_t colour, int32_t light, int32_t dark, uint32_t flags);
// The style edge over `first` (else `second`), clipped to both and the clip.
void draw_clipped_edge(const QeRect* first, const QeRect& second, int32_t colour, const design_style* record);
// The task icon button of a caption.
void draw_frame_icon_button(const area_rec* areas, const design_style* task_style, int32_t colour, int32_t style);
// A text box framed by a design frame style (its colour words are the box's
// further words); fill -2 draws no background; the text takes the flags as
// alignment and the current text colour.
void draw_style_text_box(int32_t x, int32_t y, int32_t w, int32_t h, const frame_style& style, int32_t fill,
                         const char16_t* text, int32_t flags);
// Two one-pixel lines in the neutral pen below and right of the rectangle.
void draw_button_corner(const QeRect& r);
// The neutral pen: palette colour 0.
void select_neutral_pen();

// Drawing values that symbols change and draw_icon reads.
struct SymbolDrawing {
  int32_t icon_frame_colour = -1;
  int32_t corner_radius = 0;
  int32_t auto_corners = 0;
};
SymbolDrawing& symbol_drawing();

// The icon of a symbol slot: for styles 7 and 9 the icon of that id in the
// first loaded resource named "...UserDefinedSymbols..." when there is one,
// else the design's image of the slot.
const void* symbol_icon(int32_t style, int32_t slot);

}  // namespace qe
