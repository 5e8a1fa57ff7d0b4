// Horizontal and vertical line objects: plain, etched and raised lines of 1 to
// 15 pixel rows; styles from 48 up are vector lines joined to their partners.
#pragma once

namespace qe {

struct obj_rec;

// Draws a line object (type 23 or 25) into the current drawing target.
void draw_line_object(obj_rec* o);
// The vector look of styles 48 and above.
void draw_joined_line(obj_rec* o);

}  // namespace qe
