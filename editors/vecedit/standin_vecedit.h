// Stand-ins for the edit routine, the pointer handling, the property panels,
// the animations and the icon files, which are built later. They do nothing
// (vecedit_set_mode stores the mode).
#pragma once
#include <cstdint>

#include "editors/vecedit/vecedit_model.h"
#include "editors/vecedit/vecedit_send.h"

namespace qe::vecedit {

// The index hit at (x, y); -1.
int vecedit_hit_test(vecedit_state& state, int x, int y, int mode);
void vecedit_make_group_relative(vecedit_state& state, int group_start);
// The editor mode (-1 at start, 2 the test mode).
int vecedit_editor_mode();
void vecedit_set_mode(vecedit_state& state, int mode);
// Deletes the element or figure at index; 1 when the index was valid.
int vecedit_delete_at(vecedit_state& state, int index, int undo);
// Whether a property panel is being switched, and the copy of the list a
// panel edit keeps for the undo stack (none: null and 0).
bool panel_switching();
vector_element* take_pending_panel_copy(int* count);

void vecedit_edit(vecedit_state& state, int op, int mask);
void vecedit_read_settings(vecedit_state& state);
void vecedit_update_panels(vecedit_state& state, int tree);
void vecedit_click(vecedit_state& state);
void vecedit_hover(vecedit_state& state, int x, int y, int snap);
void vecedit_enable_commands(vecedit_state& state);
void vecedit_position_display(int on);

// Sets the animation's value on the canvas; the value, -1 without definition.
int preview_animation(vecedit_state& state, int number, int value);
int run_animation_dialog(vecedit_state& state, const char* name, int row);
int delete_animation(vecedit_state& state, int index);
void enable_selectors(int on);
int is_animation_panel_event(vecedit_state& state, int event);
void animation_panel_event(vecedit_state& state, int event);
int chart_click(vecedit_state& state, int x, int y, int insert);
void run_value_table_dialog(vecedit_state& state, int x, int y);

void show_panel(vecedit_state& state, int type, const char* title);
void panel_event(vecedit_state& state, int object);
int is_panel_object(int object);
void show_element_list(vecedit_state& state);
void load_kind_texts();
void back_to_scale_panel(vecedit_state& state);

// Bytes written; -1.
long vecedit_icon_export(vector_object* object, const char16_t* name);
// The icon-size bits of an icon file; 0.
int vecedit_icon_sizes(const uint8_t* image);

}  // namespace qe::vecedit
