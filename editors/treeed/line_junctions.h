// Joining horizontal and vertical lines into figures: a line moved or sized
// alone snaps to a neighbour, shares its group and style, and every line of
// the group records which of its ends meet another line.
#pragma once
#include <cstdint>
#include <vector>

#include "library/objects/object_desc.h"

namespace qe::treeed {

struct LineRect {
  int32_t x, y, width, height;
};

// The style record's second word: start code, end code and the in-use bit.
uint32_t line_end_word(const Object& o);
void set_line_end_word(Object& o, uint32_t word);
int line_start_code(const Object& o);
int line_end_code(const Object& o);
void set_line_start_code(Object& o, int code);
void set_line_end_code(Object& o, int code);

// Non-zero when the two rectangles overlap (negative sizes normalised); the
// overlap goes to `out`, all -1 when there is none.
int rectangles_overlap(const LineRect& a, const LineRect& b, LineRect* out);
// The smallest group number 1 to 99 no line uses; 0 when all are taken.
int free_line_group(const Object* objects, int count);

// Snaps `line` to the first neighbour it meets in `all` and makes both one
// group; the neighbour's record in `all` is changed. Returns the index of the
// neighbour, -1 when none. No server calls.
int join_line(Object* all, int count, Object& line);
// Junction marks and counts of every grouped line with the pair of `line`.
void mark_line_junctions(Object* all, int count, const Object& line);
// Drops groups that no longer join styled lines.
void prune_line_groups(Object* all, int count);

// As join_line, and both lines written to the tree; 1 when attached.
int attach_line(int tree, int object, Object* all, int count, Object* line);
// The whole update on the server after the caller changed `line`; 1 when
// the line was attached to a neighbour.
int update_line_junctions(int tree, int object, Object* line);

}  // namespace qe::treeed
