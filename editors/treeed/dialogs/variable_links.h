// The variable links of the property dialogs: a switch, a field with the
// variable's name, a button that chooses it and one for further settings,
// per link; pruning an object's actions to the kinds a dialog offers; the
// two colours of COLOR and TEXT_COLOR actions.
#pragma once
#include <cstdint>

#include "library/hmi/hmi.h"

namespace qe::treeed {

struct LinkRow {
  int tree, switch_object, field, choose, settings;  // -1: none
};
// The row whose switch or choose button is `object`; null when none.
const LinkRow* link_row(int object);

// Keeps the link of a switch valid in the open dialog (the current resource).
void check_variable_link(int switch_object);
// The action of the link after the event (switch or choose button); index
// gets its place among the references, -1 for none.
data_node* edit_variable_link(int event, data_node* action, int32_t* index, int32_t code, int tree, int object);
// Drops the object's actions whose code is outside 1-21 or not in `allowed`
// (bit c - 1 for code c, bit 22 for SAVE_VARIABLE); the count removed.
int prune_object_actions(hmi_project* project, int32_t resource, int32_t tree, int32_t object, uint32_t allowed);

// A colour: a palette number (below 256) or red, green, blue in bits 24-31,
// 16-23, 8-15.
int32_t action_low_colour(const data_node* action);
int32_t action_high_colour(const data_node* action);
void store_action_colours(data_node* action, int32_t low, int32_t high, int32_t toggle);

}  // namespace qe::treeed
