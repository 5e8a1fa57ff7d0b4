// Stand-ins of the form code that later work brings: the clip and pen setters
// the text style and the task's frame style record.
#pragma once
#include <cstdint>

#include "library/resources/design_file.h"
#include "server/objects/lookup.h"

namespace qe {

// Sets the current clip rectangle; while the clip limit is on, the rectangle is
// cut to the limit first. Stores the rectangle only.
void set_clip(int32_t x, int32_t y, int32_t w, int32_t h);
// Sets the current pen: line colour and colour index. Stores them only.
void set_colors(int32_t line_colour, int32_t colour_index);
// Sets font and text colours. Stores them only.
void set_text_style(int32_t font_height, int32_t font_type, int32_t text_colour, int32_t text_background);

// The frame style record a task carries with its task icon; none until tasks
// have icons.
const design_style* task_style_record(int32_t task);

}  // namespace qe
