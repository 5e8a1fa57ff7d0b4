// Drawing text lists and tables: the frame with its scroll bars, the header
// row of column titles, the rows with their selection, table cells with
// formats, frames, grid lines and colours, and the character range of
// editable lists. Row n of a work area lies n + 1 line heights below its top.
#pragma once
#include <cstdint>

#include "library/qe_types.h"
#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;
struct window_rec;
struct list_column;

// Row states: bit 0 selected, bit 1 pressed; bit 31 forces the redraw.
inline constexpr int32_t kRowSelected = 1, kRowPressed = 2;
inline constexpr int32_t kRowForced = int32_t(0x80000000u);
// Draw mode 1: a range of rows (the bars follow only what changed).
inline constexpr int32_t kListDrawRange = 1;
// Working buffers of cell texts and header titles, in UTF-16 units.
inline constexpr int32_t kCellTextUnits = 5000, kHeaderTitleUnits = 256;

// Draws the list (first line -1: all rows, the frame as the scroll state
// asks). 0, or -1 when no work-area record could be had.
int32_t draw_list_obj(obj_rec* object, obj_rec* tree, int32_t mode, int32_t first_line, int32_t count);
// The rows from first line (-1 all) on; -1 when that line is beyond the lines.
int32_t draw_list_rows(obj_rec* object, const QeRect& area, int32_t first_line, int32_t count, int32_t top_line);
// One visible row in a state; -1 for a row outside the work area.
int32_t draw_list_line(obj_rec* object, const QeRect& area, const list_column* layout, int32_t row,
                       const char16_t* text, int32_t state);
// Redraws one line where it shows, in its own drawing environment; 0.
int32_t list_redraw_line(obj_rec* object, const QeRect& area, int32_t line, int32_t visible_rows, int32_t state);
// The cells of one table row whose bottom is y.
void draw_table_row(obj_rec* object, const QeRect& area, const list_column* layout, int32_t y, int32_t line,
                    const char16_t* text, int32_t state);
// One plain row: its background, the text and the highlight of its state.
void draw_list_text_row(obj_rec* object, const char16_t* text, int32_t x, int32_t y, int32_t width,
                        int32_t height, int32_t background, int32_t text_colour, int32_t selected_colour,
                        int32_t x_offset, int32_t baseline, int32_t state, int32_t line);

// With px = py = -1 draws the header row; otherwise presses the header cell
// under the point (screen coordinates) and answers its column when the press
// completed, else -1.
int32_t draw_list_header(obj_rec* object, const QeRect& area, int32_t px, int32_t py);
void draw_header_cell(obj_rec* object, int32_t x, int32_t y, int32_t width, int32_t height, int32_t colour,
                      const char16_t* title, int32_t alignment, int32_t column, int32_t column_count);

// Selection colours (palette indexes).
int32_t list_select_background(const obj_rec* object);
int32_t list_select_text_color(const obj_rec* object);
int32_t cell_select_color(const obj_rec* object, int32_t colour);
// 0 flat, 0x800000 raised, 0x400000 inner frame, or a cell's own value.
int32_t cell_frame_style(const obj_rec* object, int32_t column, int32_t line);
// x of a cell's text inside its column by the format's alignment and margin.
int32_t cell_text_offset(const list_column* column, const char16_t* text, int32_t format);
// Whether the object's window is the active one.
bool window_is_active(const obj_rec* object);
bool window_is_active(const window_rec* w);
// The text drawn with its top row at y, cut to the rectangle.
void draw_text_clipped(int32_t x, int32_t y, const QeRect& rect, const char16_t* text);

// A line whose text set_text just replaced: while it is redrawn, cells whose
// text did not change are left as they are.
struct ReplacedLine {
  const obj_rec* list = nullptr;
  int32_t line = -1;
  const char16_t* before = nullptr;
};
ReplacedLine& replaced_line();

// The list's default colours: background and text (palette indexes).
int32_t list_background(const obj_rec* object);
int32_t list_text_colour(const obj_rec* object);
// Whether the list has the keyboard focus in the active window.
bool list_focused(const obj_rec* object);

}  // namespace qe
