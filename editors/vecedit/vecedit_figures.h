// Figures and groups in the flat element list: where a figure starts and
// ends, the groups around an element, the figure's kind, and the few counts
// and edits that follow the structure. Every walk stays inside the list,
// whatever a damaged file put into it.
#pragma once
#include <cstdint>

#include "editors/vecedit/vecedit_model.h"

namespace qe::vecedit {

// The nearest figure start at or before index; 0 when none or index <= 0.
int figure_start(const vecedit_state& state, int index);
// Elements of the figure holding index: a group with its GROUP_END, an
// animation definition 2 or 3, else up to the next figure start or GROUP_END.
int figure_length(const vecedit_state& state, int index);
// The GROUP_START enclosing index (index itself for a GROUP_START); -1: none.
int group_start_of(const vecedit_state& state, int index);
// The outermost enclosing GROUP_START; -1 when the element is in no group.
int outermost_group(const vecedit_state& state, int index);
// The matching GROUP_END; -1 when missing.
int group_end_of(const vecedit_state& state, int group_start);
// The group's SURROUNDING_BOX before its first member; -1 when none.
int surrounding_box_of(const vecedit_state& state, int group_start);
// 35 for a group, else the kind of the figure's first shape; -1: none.
int figure_type(const vecedit_state& state, int index);
int figure_is_fillable(const vecedit_state& state, int index);
// The index of point n (from 0: the start of a polyline or polygon, then its
// LINEs) in the run; -1 when there are fewer.
int nth_point(const vector_element* elements, int count, int n);
int count_selected_figures(const vecedit_state& state);
int count_marked_groups(const vecedit_state& state);
int set_rotation_position(vecedit_state& state, int index, int x, int y);

// The rotation of the element the last hit test found.
struct TouchedRotation {
  int32_t angle, x, y, offset_x, offset_y;
};
TouchedRotation read_touched_rotation();
TouchedRotation read_touched_rotation_zero();

}  // namespace qe::vecedit
