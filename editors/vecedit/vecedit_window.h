// Window services of the editor: the canvas cursors, automatic scrolling
// while a drag nears the canvas border, the compact layout of small screens,
// the tools' help line and the view's minimum extent.
#pragma once
#include "editors/vecedit/vecedit_model.h"

namespace qe::vecedit {

// Objects of the main window (tree 0).
constexpr int kCanvas = 0, kStatusLine = 54, kRasterOption = 226;
// The canvas carries this attribute while auto_scroll sends the list.
constexpr int kScrollingAttr = 0x2000000;

// The cursors of the canvas, made once from the form's icon pool.
void load_cursors();
// The cursor made from pool icon `icon`; -1 when there is none.
int cursor_of_icon(int icon);
// The style number the canvas gets with a cursor of that icon.
int cursor_style(int icon);
// The tool's cursor image: a new cursor with cursor -1, else the given one
// changed. Sets it on the canvas and remembers it; the cursor.
int set_tool_cursor(int cursor, int tool);
int current_cursor();

// Whether the raster (view option of object 226) is shown; on at start.
bool& raster_display();

// One pass of the automatic scrolling. (view_x, view_y, view_w, view_h) is
// the visible part of the canvas in object units, (*pos_x, *pos_y) the view
// origin, which moves by a step towards a pointer beyond a side (margins
// counted) without leaving the object's area. Flags: bit 1 sends the list,
// bit 2 paces passes to 50 ms. 1 when the origin moved.
int auto_scroll(vecedit_state& state, int view_x, int view_y, int view_w, int view_h, int* pos_x, int* pos_y,
                int margin_x, int margin_y, int pointer_x, int pointer_y, int flags);
// The duration of the last pass in ms (0: none yet, or the origin stood still).
int& last_scroll_duration();

// The compact layout below 9 bits of colour depth, else the full one.
void adapt_to_screen(int tree);
// The help text of a tool's object in the status line.
void show_tool_help(int tool);
// The object's area enlarged so that at the zoom it covers the screen.
void minimum_view(const vecedit_state& state, int zoom, int* width, int* height);
int animation_view_active();
// The text-pool entry naming the image kind of a file name.
int image_kind_text(const char16_t* name);

}  // namespace qe::vecedit
