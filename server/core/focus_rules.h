// Which object of a window may take the keyboard focus, which takes it when
// a form opens, where Tab and the arrow keys move it, and which mnemonic
// character each object gets.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;
struct window_rec;

// Directions of find_neighbour_obj.
inline constexpr int32_t kFocusNext = 1, kFocusPrevious = 2, kFocusUp = 3, kFocusDown = 4;
inline constexpr int32_t kFocusRight = 5, kFocusLeft = 6, kFocusFirst = 7, kFocusLast = 8;
inline constexpr int32_t kNeighbourPastStart = 0x7fffffff;

// 1 when the object can take the focus.
bool obj_is_selectable(const obj_rec* obj);
// Whether the object's handle lets it take the key (every key, or the
// navigation keys and their Shift forms).
bool obj_takes_navigation(const obj_rec* obj, int32_t key);
// The object that should get the focus, walking from `first`; null.
obj_rec* find_focus_candidate(obj_rec* first);
// The fallback choice of prepare_tree_focus; null.
obj_rec* find_initial_focus(obj_rec* tree);
// Prepares a tree being opened; the object with the initial focus, null.
obj_rec* prepare_tree_focus(obj_rec* tree);
// The index of the object that gets the focus from `index` in `direction`;
// -1 none.
int32_t find_neighbour_obj(obj_rec* tree, int32_t index, int32_t direction);
// Assigns hotkey characters to the objects of the tree of `any`; 0.
int32_t assign_hotkeys(obj_rec* any);
// 1 when another object of the tree already uses the character.
int32_t is_hotkey_used(const obj_rec* obj, int32_t ch);
// The first default button of the tree of `any`; null.
obj_rec* find_default_button(obj_rec* any);
// Reads the object's text as "first[,.]second" (each a leading run of '+',
// '-' and digits) into the event position pair, (first, 0) without a second;
// the first number.
int32_t read_obj_text_point(const obj_rec* obj);
// 1 when the register's page (-1: the current one) can be selected.
int32_t tab_page_enabled(const obj_rec* reg, int32_t page);
// The pages of a register (entries of its state table), 0 none.
int32_t register_page_count(const obj_rec* reg);
// The hotkey character of a register's page, 0 none.
int32_t register_page_hotkey(const obj_rec* reg, int32_t page);
// The record that has the display's focus (focus state 1, every other
// record 0); null.
window_rec* find_focus_window();

}  // namespace qe

namespace qe {

// Selects a state of an object with a state table (-1: the current one),
// redraws it and posts its event with source_pos = the state; 1, or 0 when
// the state was current already.
int32_t set_switch_state(obj_rec* obj, int32_t state);

}  // namespace qe
