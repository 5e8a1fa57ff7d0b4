// Animation definitions: the group of two or three elements at the head of
// the list that names, numbers and ranges an animation, how it is read back,
// written and deleted, and the small searches the dialog steps with.
#pragma once
#include <cstdint>
#include <vector>

#include "editors/vecedit/vecedit_model.h"

namespace qe::vecedit {

// Kinds; 0 is a definition without ANIMATE_MODE.
enum AnimationKind : int { kNoMode = 0, kPathKind, kValueKind, kHorizontalKind, kVerticalKind, kFigureKind };

// A definition decoded. Without ANIMATE_MODE the mode range and count are the
// definition's own and kind, mode flags and speed stay 0.
struct animation_info {
  int32_t kind;
  int32_t lower, upper;  // first and last step
  int32_t value;         // current value
  int32_t count;         // |upper - lower| + 1
  int32_t path;          // NAME value 2, read only with a mode
  int32_t mode_flags;
  int32_t mode_lower, mode_upper, mode_value, mode_count;
  char name[128];
  int32_t speed;
  int32_t first_value, second_value;  // kinds 3 and 4
  int32_t run_time;
  int32_t number;  // filled by collect_animations only
};

// 0 when elements[0] is no ANIMATION_REFERENCE, else 1 (info filled when
// given). Reads at most `available` elements from there.
int decode_animation(const vector_element* elements, int available, animation_info* info);
// Writes the group at index (-1: a new one at the head); its index, -1 when
// there is no room. The kind-dependent values come from info (speed, the
// 0x04 mode flag, the two values, the path or figure index).
int encode_animation(vecedit_state& state, int number, const char* name, int index, animation_info& info);
std::vector<animation_info> collect_animations(const vecedit_state& state);
// The smallest number that no definition carries (by the signed byte).
int next_animation_number(const vecedit_state& state);
int animation_number_in_use(const vecedit_state& state, int number, int except);
int animation_name_in_use(const vecedit_state& state, const char* name, int except);
int animation_has_points(const vecedit_state& state, int number);
int count_animations_on_path(const vecedit_state& state, int path);
int find_animation_element(const vecedit_state& state, int number);
// The nearest path (POS_POLYLINE) or fillable figure before / after index;
// the index itself when none.
int previous_path(const vecedit_state& state, int index);
int next_path(const vecedit_state& state, int index);
int previous_figure(const vecedit_state& state, int index);
int next_figure(const vecedit_state& state, int index);
// Appends the definition at index to out; the elements appended. The text
// stays the list's own.
int copy_animation_definition(vecedit_state& state, int index, std::vector<vector_element>* out);
void unmark_path(vecedit_state& state, int index);
// 1 when deleted, 0 when the user kept it.
int delete_animation(vecedit_state& state, int index);
// Shows value on the canvas and keeps it in the definition; -1 without one.
int preview_animation(vecedit_state& state, int number, int value);
// Ticks at about ten intervals that divide the range evenly.
int slider_tick_count(int count);
void set_slider_ticks(int tree, int object, int count);

}  // namespace qe::vecedit
