// Every walk of the editor over one list, as the bad-input test and the fuzz
// harness run it. The list must sit in a block of exactly its size, so that a
// read past its end is caught under AddressSanitizer.
#pragma once
#include <algorithm>
#include <cstring>

#include "editors/vecedit/vecedit_figures.h"
#include "editors/vecedit/vecedit_geometry.h"
#include "editors/vecedit/vecedit_payload.h"
#include "editors/vecedit/vecedit_undo.h"
#include "library/core/heap.h"

namespace qe::vecedit::test {

// Walks of every kind; indexes beyond `limit` are left out (the boxes walk
// the whole list each).
inline void run_walks(vector_element* elements, int count, int limit = 200) {
  vecedit_state s{};
  vecedit_state_init(s);
  s.elements = elements;
  s.count = count;
  const int last = std::min(count, limit);
  for (int i = -1; i <= last; ++i) {
    (void)vecedit_is_marked(s, i);
    (void)figure_start(s, i);
    (void)figure_length(s, i);
    (void)group_start_of(s, i);
    (void)outermost_group(s, i);
    (void)group_end_of(s, i);
    (void)surrounding_box_of(s, i);
    (void)figure_type(s, i);
    (void)figure_is_fillable(s, i);
    (void)nth_point(elements, count, i);
    (void)set_rotation_position(s, i, 1, 1);
    Box box{};
    (void)bounding_box(s, i, box, 0);
    (void)bounding_box(s, i, box, kNoLineWidth | kNoShadow);
    if (i >= 0 && i < count) {
      (void)hit_point_element(elements[i], 0, 0);
      (void)hit_shape(elements[i].code & kKindMask, 0, 0, elements[i].value1, elements[i].value2, 5, 1, 1);
    }
  }
  (void)count_selected_figures(s);
  (void)count_marked_groups(s);
  (void)vecedit_any_marked(s);
  vecedit_save_animation_values(elements, count);
  vecedit_restore_animation_values(elements, count);
  vecedit_clear_variable_values(elements, count);
  vecedit_clear_renumber_marks(elements, count);
  vecedit_set_count(s, count);
  if (vector_element* copy = vecedit_resolve_images(elements, count)) qe_free(copy);
  vecedit_make_transformed_copy(s);
  vecedit_free_transformed_copy(s);

  UndoEntry stack[kUndoEntries + 1] = {};
  int n = push_undo(stack, 0, elements, count, kDeepCopy);
  n = push_undo(stack, n, elements, count, kDeepCopy | kCompareElements);
  for (int i = 0; i < n; ++i) free_elements(stack[i].elements, stack[i].count);

  // The surrounding boxes grow a copy of the list, one group at a time.
  vecedit_state grown{};
  vecedit_state_init(grown);
  grown.elements = copy_elements(elements, count);
  grown.count = grown.elements ? count : 0;
  for (int i = 0, groups = 0; i < grown.count && groups < 8; ++i)
    if ((grown.elements[i].code & kKindMask) == kGroupStart) {
      update_surrounding_box(grown, i, 5, 5);
      ++groups;
    }
  free_elements(grown.elements, grown.count);
}

}  // namespace qe::vecedit::test
