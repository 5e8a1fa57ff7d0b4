// What the list drawing files share: the drawing set-up of one list and the
// geometry of its rows.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"
#include "server/text/font_cache.h"

namespace qe {

struct obj_rec;
struct draw_env;

// The list's window, clip (its rectangle, inside the clip its caller drew
// with) and font, all put back when the scope ends. `ok` is false when the
// list's window is not shown.
class ListDrawing {
 public:
  ListDrawing(obj_rec* object, bool select_window);
  ~ListDrawing();
  ListDrawing(const ListDrawing&) = delete;
  ListDrawing& operator=(const ListDrawing&) = delete;
  bool ok = false;

 private:
  draw_env* env_;
  FontState font_;
  int32_t tab_factor_;
};

// The list's work area in window coordinates; empty when it has none.
QeRect list_work_area(const obj_rec* object);
// The rectangle of visible row `row` of a work area.
inline QeRect list_row_rect(const QeRect& area, int32_t row, int32_t line_height) {
  return {area.x, area.y + area.h - (row + 1) * line_height, area.w, line_height};
}
// Fills a rectangle cut to the current clip, or what lies behind a
// see-through list.
void fill_list_rect(obj_rec* object, const QeRect& r, int32_t colour);
// The text in a colour, cut to the rectangle.
void draw_text_in(int32_t x, int32_t y, const QeRect& rect, const char16_t* text, int32_t colour);
// The editable line of a plain list in three parts around its selected range.
void draw_editable_line(obj_rec* object, const QeRect& area, int32_t line);

}  // namespace qe
