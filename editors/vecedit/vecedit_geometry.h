// Geometry of the editor's figures: bounding boxes with line width, rotation
// and shadow, hit tests of shapes and points, the group transforms, and the
// surrounding box that makes a group movable as a unit.
#pragma once
#include <cstdint>
#include <vector>

#include "editors/vecedit/vecedit_model.h"

namespace qe::vecedit {

struct Box {
  int32_t x1, y1, x2, y2;
};
struct Offset {
  int32_t x, y;
};

// Flags of bounding_box.
constexpr int kNoLineWidth = 1;
constexpr int kNoShadow = 2;

// The box of the figure at index, or of the whole list with -1; the number
// of elements walked. Nothing added: the object's area, else the sentinels.
int bounding_box(const vecedit_state& state, int index, Box& box, int flags);
// The same over the first list of a vector object.
int bounding_box(const vector_object* object, int index, Box& box, int flags);

// Sets the relative bit and subtracts the reference's point, once.
void make_relative(const vector_element& reference, vector_element& element);
void normalize_rect(Box& box);
// anchor + (value - anchor) x new_size / old_size, truncated and kept in the
// 32-bit range; value itself when old_size is 0.
int32_t scale_about(int32_t value, int64_t anchor, int64_t new_size, int64_t old_size);

// Whether (px, py) lies in the box grown by the tolerance: -t/2 on the low
// sides, t/2 + 1 on the high ones (t >= 2; else the box alone).
int hit_box(int x1, int y1, int x2, int y2, int tolerance, int px, int py);
int hit_shape(int kind, int x1, int y1, int x2, int y2, int tolerance, int px, int py);
int hit_point_element(const vector_element& element, int px, int py);
// Offsets from the centre of one half (x >= 0) of an ellipse's outline, each
// within one unit of the true outline, without gaps.
std::vector<Offset> ellipse_outline(int width, int height);

// Relative members of groups become absolute points, in place.
void vecedit_apply_group_transforms(vector_element* elements, int n);
void vecedit_make_transformed_copy(vecedit_state& state);
void vecedit_free_transformed_copy(vecedit_state& state);

// For a GROUP_START: its box; a SURROUNDING_BOX is put behind the start (and
// its NAME) when it has none, the start moved to the box's low corner; then
// the hit test at (x, y) unless x and y are -1,000,000,000, and the group made
// relative. Any other element only gets its box computed.
void update_surrounding_box(vecedit_state& state, int group_start, int x, int y);

}  // namespace qe::vecedit
