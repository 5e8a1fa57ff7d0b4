// Text output and measurement in the current font: lines of 16-bit text with
// their inline codes (font and colour escapes, inline icons, tabs, line art).
#pragma once
#include <cstdint>

#include "library/qe_types.h"

namespace qe {

struct list_rec;

// What the object being drawn adds to its text (set by object drawing around
// its render_text calls; all off otherwise).
struct TextObjectFlags {
  bool underline = false;
  bool bold = false;    // escapes' font types get the bold bit
  bool opaque = false;  // runs are filled with the text background
  int32_t zoom = 0;     // per ten thousand; 0: not zoomed
  int32_t cell_height = 0;  // forced height of special-code cells, 0: the line height
  // While on, run backgrounds are mixed 180:75 with the highlight colour.
  bool mix_highlight = false;
  int32_t highlight_colour = 0;
};
TextObjectFlags& text_object_flags();

// Characters per tab stop (tab width = character width x this).
extern int32_t text_tab_factor;

// Draws one line with its top-left corner at (x, y) of the current target in the
// current font and colours; font, colours and underline come back afterwards.
void render_text(int32_t x, int32_t y, const qe_wchar* text);
// Width of the first `count` units (-1 or beyond the end: all) of a line; escapes
// count 4 units unless `escapes_counted` is 0.
int32_t measure_text(const qe_wchar* text, int32_t count, int32_t escapes_counted);
// Width of a special code in the current font (0 for printable characters).
int32_t special_char_width(qe_wchar code);
// Horizontal shift of runs in italic fixed-pitch Windows fonts.
int32_t fixed_font_offset();
// Characters that take a double-width cell.
[[nodiscard]] bool is_wide_cjk_char(qe_wchar code);

// An image an inline icon names.
enum class InlineImageKind : int32_t { none, builtin_slot, icon_pool, vector_pool, object, task_icon };
struct inline_image {
  InlineImageKind kind = InlineImageKind::none;
  int32_t index = -1;     // slot, pool entry, object number or task number
  int32_t resource = -1;  // of pool entries and objects
  int32_t tree = -1;      // of objects
};
// The image of the first inline icon of `text`; kind none when there is none. A
// wrong object type or a missing object gives built-in slot 1. The error word is
// left as it was.
inline_image text_inline_icon(const qe_wchar* text);

}  // namespace qe

// The one function the server program exports: the column, or 0 when `line` is
// not negative, the list has lines and `line` is at or beyond their count.
extern "C" __attribute__((visibility("default"))) int32_t bidi_list_memory_pos(const qe::list_rec* list, int32_t line,
                                                                                 int32_t column);
