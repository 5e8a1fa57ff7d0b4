// The animation rows of the main window's test mode: one row of objects per
// animation definition, filled when the test mode is entered.
#pragma once
#include <vector>

#include "editors/vecedit/vecedit_model.h"
#include "library/events/events.h"

namespace qe::vecedit {

struct AnimationRow {
  int name, slider, value, lower, upper;  // objects of tree 0
  int definition;                         // index of the ANIMATION_REFERENCE
  int edit, remove;                       // objects of tree 0
  int flags;
};
constexpr int kRowHidden = 0x100;
std::vector<AnimationRow>& animation_rows();

// The row whose slider, edit or delete object the event is; null when none.
const AnimationRow* row_of_event(int event);
// A row's slider moved (further events of it are read here), its edit or
// its delete object.
void animation_row_event(vecedit_state& state, const AnimationRow& row, int event, const Qe_event& ev);
// One row per animation definition (copies of the first row's objects, 60
// pixels apart), the register's work area and the row buttons after them;
// `preview` shows each animation's value on the canvas.
void build_animation_rows(vecedit_state& state, bool preview, int previous_mode);
// Event -89: the server changed an animation; its row follows.
void animation_changed(vecedit_state& state, const Qe_event& ev);

}  // namespace qe::vecedit
