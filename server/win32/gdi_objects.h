// Counted drawing objects: every pen, brush, font and region the server makes
// or deletes goes through these wrappers, which keep the counters of live
// objects and report failed calls in one format. The objects are small
// server-side handles over the platform's Pen, Brush and Font; the current
// DC is the canvas of the current window record.
#pragma once
#include <cstdint>

#include "platform/font.h"
#include "platform/gfx.h"

namespace qe {

using GdiHandle = uint32_t;  // 0: none; printed with %x
// What a window's canvas holds before the server selects anything.
inline constexpr GdiHandle kStockPen = 1, kStockBrush = 2, kStockFont = 3;

struct GdiCounters {
  int32_t brushes = 0;
  int32_t pens = 0;
  int32_t fonts = 0;
  int32_t regions = 0;
  int32_t icons = 0;
  int32_t pens_printed = INT32_MIN;  // the pen count DeletePen printed last
};
GdiCounters& gdi_counters();

// Line state of the pen: the line colour is a server colour.
struct LineState {
  int32_t color = 0;
  int32_t color_index = 15;
  int32_t width = 1;
  int32_t style = 0;  // low byte: the mapped style code; above: cap and join requests
};
LineState& line_state();

// The fill-brush record {style, colour, hatch} the primitives fill with.
struct FillBrush {
  int32_t style = 0;  // BS_SOLID
  int32_t color = 0;  // a server colour
  int32_t hatch = 5;
};
FillBrush& fill_brush();

// "%s failed, %s" with the system error text, to the debug output.
void gdi_failed(const char* call);

GdiHandle CreateBrush();
GdiHandle SelectBrush(GdiHandle brush);
int32_t DeleteBrush(GdiHandle brush);
GdiHandle select_pen_object(GdiHandle pen);
int32_t DeletePen(GdiHandle pen);
// A pen made and counted for the line state; 0 when it cannot be.
GdiHandle create_pen(const platform::Pen& pen);
GdiHandle create_font(const platform::FontRequest& request);
GdiHandle SelectFont(int32_t dc, GdiHandle font);
int32_t DeleteFont(GdiHandle font);
int32_t DeleteRgn(GdiHandle region);
GdiHandle select_object_checked(int32_t dc, GdiHandle object);

void select_pen();
int32_t set_line_width(int32_t width);
int32_t set_line_style(int32_t style);
void set_line_color(int32_t colour, int32_t index);
int32_t set_text_color(int32_t colour, int32_t index);
// 0..3 also set the raster operation; 4 (which makes the blend table) and 128
// are only recorded, also in the current display; the mode, or 0 for any other
// value, which changes nothing.
int32_t set_draw_mode(int32_t mode);
int32_t pack_rgb(int first, int second, int third);

// The platform objects behind handles (null for none or another kind).
const platform::Pen* pen_of(GdiHandle pen);
const platform::Brush* brush_of(GdiHandle brush);
const platform::Font* font_of(GdiHandle font);
// What the current DC has selected.
GdiHandle current_pen();
GdiHandle current_brush();
GdiHandle current_font();
// The current DC's canvas; null without one.
platform::Canvas* current_canvas();
// While set, the current DC is this canvas (a shadow bitmap's) instead of
// the current window's; the selections follow it.
void set_shadow_canvas(platform::Canvas* canvas);
platform::Canvas* shadow_canvas();
// Puts the current selections into the current DC's canvas (after the
// current record changed).
void apply_selections();
// Puts back into the current window's DC what it held before the server's
// first selection (a window about to close) and clears the record's memory
// of it. The server's own pen, brush and font come out but stay current and
// counted: the next DC takes them, and they are deleted when replaced.
void give_back_dc_objects();

// Display opening and closing: the default brush, pen and font.
void create_default_objects();
void delete_default_objects();
// The default character cell from the default font's metrics.
platform::Size default_char_cell();

}  // namespace qe
