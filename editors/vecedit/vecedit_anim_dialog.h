// The animation dialog: creates a definition or changes one, with its kind,
// the bound path or figure and the mode range.
#pragma once
#include <string>
#include <vector>

#include "editors/vecedit/vecedit_animation.h"
#include "editors/vecedit/vecedit_model.h"
#include "editors/vecedit/vecedit_rows.h"
#include "library/events/events.h"

namespace qe::vecedit {

constexpr int kAnimationTree = 18;
constexpr int kAskRescalePoints = 514;

// The kind selector's positions 0..5 stand for these kinds.
int kind_of_selector(int position);
int selector_of_kind(int kind);
// A step of a point moved from the range first..last into first2..last2,
// truncating; the step itself when the old range is a single step.
int32_t rescale_step(int32_t step, int32_t first, int32_t last, int32_t first2, int32_t last2);

// The dialog while it is open: the form filled from the definition (or a
// new one), the list and the rows kept for Cancel.
struct AnimationDialog {
  AnimationDialog(vecedit_state& state, const char* name, int row);
  ~AnimationDialog();
  AnimationDialog(const AnimationDialog&) = delete;
  AnimationDialog& operator=(const AnimationDialog&) = delete;
  // One event; 0 while the dialog goes on, else how it ended: 1 OK (written),
  // -2 Cancel or Escape, -8 closed.
  int handle(int event, const Qe_event& ev);
  // Closes the form; -2 puts the list and rows back. 1 after OK.
  int end(int how);
  bool ok_allowed() const;
  void enable_ok();

  vecedit_state& s;
  int row;
  int number = -1;
  std::string name;
  animation_info info{};
  int definition = -1;  // the ANIMATION_REFERENCE, -1 before it is written
  bool is_new = true;
  int path = -1, figure = -1;
  long first_entered = 0, last_entered = 0;

 private:
  vector_element* saved = nullptr;
  int saved_count = 0, count_before = 0, window = 0;
  std::vector<AnimationRow> saved_rows;
  bool paths_shown = false, ended = false;
};

// Opens the definition named `name` (none or unknown: a new animation);
// `row` is the animation row it was opened from, -1 for none. 1 after OK.
int run_animation_dialog(vecedit_state& state, const char* name, int row);

}  // namespace qe::vecedit
