// The property selectors of the main window and the animation panel they
// open: which property a selector animates, and the panel's own events
// (its animation choice, chart and value tables).
#pragma once
#include "editors/vecedit/vecedit_model.h"
#include "library/events/events.h"

namespace qe::vecedit {

constexpr int kLeavePanel = 2, kAnimationChoice = 120, kPointTable = 799;

struct SelectorProperty {
  int kind;     // property kind, -1: not a selector
  int caption;  // its caption in the form's text pool
};
// The property of a selector; 131 and 133 follow the panel shown and its
// mode object (fill, line or text), 799 the column clicked.
SelectorProperty selector_property(int object, int panel, int column);
bool is_selector(int object);

// Shows or hides the selectors, once per change.
void enable_selectors(int on);
int is_animation_panel_event(vecedit_state& state, int event);
void animation_panel_event(vecedit_state& state, int event);
void leave_animation_panel(vecedit_state& state);
// Binds the current property to the animation of the choice's entry
// (0: none): the property's points go, and an animation gets its end points.
void choose_animation(vecedit_state& state, int entry);

}  // namespace qe::vecedit
