// The animation dialog: creates a definition or changes one, with its kind,
// the bound path or figure and the mode range.
#pragma once
#include "editors/vecedit/vecedit_model.h"

namespace qe::vecedit {

constexpr int kAnimationTree = 18;
constexpr int kAskRescalePoints = 514;

// The kind selector's positions 0..5 stand for these kinds.
int kind_of_selector(int position);
int selector_of_kind(int kind);
// A step of a point moved from the range first..last into first2..last2,
// truncating; the step itself when the old range is a single step.
int32_t rescale_step(int32_t step, int32_t first, int32_t last, int32_t first2, int32_t last2);

// Opens the definition named `name` (none or unknown: a new animation);
// `row` is the animation row it was opened from, -1 for none. 1 after OK.
int run_animation_dialog(vecedit_state& state, const char* name, int row);

}  // namespace qe::vecedit
