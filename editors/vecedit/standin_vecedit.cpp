#include "editors/vecedit/standin_vecedit.h"

namespace qe::vecedit {

namespace {
int& mode() {
  static int m = -1;
  return m;
}
}  // namespace

int vecedit_hit_test(vecedit_state&, int, int, int) { return -1; }
void vecedit_make_group_relative(vecedit_state&, int) {}
int vecedit_editor_mode() { return mode(); }
void vecedit_set_mode(vecedit_state&, int m) { mode() = m; }
int vecedit_delete_at(vecedit_state&, int, int) { return 0; }
bool panel_switching() { return false; }
vector_element* take_pending_panel_copy(int* count) {
  if (count) *count = 0;
  return nullptr;
}

void vecedit_edit(vecedit_state&, int, int) {}
void vecedit_read_settings(vecedit_state&) {}
void vecedit_update_panels(vecedit_state&, int) {}
void vecedit_click(vecedit_state&) {}
void vecedit_hover(vecedit_state&, int, int, int) {}
void vecedit_enable_commands(vecedit_state&) {}
void vecedit_position_display(int) {}

int preview_animation(vecedit_state&, int, int value) { return value; }
int run_animation_dialog(vecedit_state&, const char*, int) { return 0; }
int delete_animation(vecedit_state&, int) { return 0; }
void enable_selectors(int) {}
int is_animation_panel_event(vecedit_state&, int) { return 0; }
void animation_panel_event(vecedit_state&, int) {}
int chart_click(vecedit_state&, int, int, int) { return 0; }
void run_value_table_dialog(vecedit_state&, int, int) {}

void show_panel(vecedit_state&, int, const char*) {}
void panel_event(vecedit_state&, int) {}
int is_panel_object(int) { return 0; }
void show_element_list(vecedit_state&) {}
void load_kind_texts() {}
void back_to_scale_panel(vecedit_state&) {}

long vecedit_icon_export(vector_object*, const char16_t*) { return -1; }
int vecedit_icon_sizes(const uint8_t*) { return 0; }

}  // namespace qe::vecedit
