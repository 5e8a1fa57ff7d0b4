// Command handlers, each named after its command (command_list.h). Declaring a
// handler here, with this signature, enters it into the command table; a
// command without a declaration keeps its slot empty.
#pragma once
#include <cstdint>

#include "command_table.h"

namespace qe::handlers {

// The "no handler" overload every command name has; a declared handler is the
// better match and wins.
struct NoHandler {};
#define QE_COMMAND(number, name, entry, batching) NoHandler name(...);
#include "library/transport/command_list.h"
#undef QE_COMMAND

int32_t deinit_appl(Call& call);
int32_t hardcopy(Call& call);  // server/render/screen_copies.cpp
int32_t remote_exec(Call& call);
int32_t manage_window(Call& call);  // server/core/window_commands.cpp
int32_t move_cursor(Call& call);    // server/core/pointer_commands.cpp
int32_t grab_buttons(Call& call);   // server/core/pointer_grab.cpp
int32_t ungrab_buttons(Call& call);
int32_t shared_memory_create(Call& call);  // server/core/shared_memory_commands.cpp
int32_t shared_memory_delete(Call& call);

// Pointer input (server/core/poll_input.cpp).
int32_t mouse_info(Call& call);

// ---- Pointer shapes and confinement (server/win32/cursors.cpp, pointer_confine.cpp) ----
int32_t set_cursor_form(Call& call);
int32_t alloc_cursor(Call& call);
int32_t set_cursor_mode(Call& call);
int32_t clip_cursor(Call& call);
// ---- end of pointer shapes ----

// A popup menu of the client's entries (server/win32/popup_menu.cpp).
int32_t popup_menu(Call& call);

// ---- Graphic-box elements (server/vector/gbox/element_commands.cpp) ----
int32_t set_g_obj(Call& call);
int32_t change_g_element(Call& call);
int32_t set_obj_grid(Call& call);
int32_t change_g_obj(Call& call);
int32_t set_g_info(Call& call);
// ---- end of graphic-box elements ----

// The view of a graphic box (server/vector/gbox/set_view.cpp).
int32_t set_g_view(Call& call);

// ---- Moving and resizing with the pointer (server/forms/move_commands.cpp) ----
int32_t move_box(Call& call);
int32_t size_box(Call& call);
// ---- end of moving and resizing ----

// ---- Dialogue texts and message boxes (server/core/dialog_handlers.cpp) ----
int32_t set_dialog_text(Call& call);
int32_t get_dialog_info(Call& call);
int32_t calculate_dialogbox(Call& call);
int32_t draw_dialogbox(Call& call);
// ---- end of dialogue texts and message boxes ----

// ---- Drawing and refreshing objects (server/render/object_redraw.cpp) ----
int32_t obj_draw(Call& call);
int32_t obj_refresh(Call& call);
int32_t obj_scroll(Call& call);
// ---- end of drawing objects ----

// ---- Fonts (server/text/font_handlers.cpp) ----
int32_t load_font(Call& call);
int32_t _qe_free_font(Call& call);
int32_t get_font_size(Call& call);
// ---- end of fonts ----

// ---- Resources, trees and pools (server/objects/object_handlers.cpp) ----
int32_t rs_rename(Call& call);
int32_t obj_state(Call& call);
int32_t get_language(Call& call);
int32_t rs_change(Call& call);
int32_t rs_free(Call& call);
int32_t rs_name(Call& call);
int32_t obj_synchronize(Call& call);
int32_t get_rsc_info(Call& call);
int32_t obj_copy(Call& call);
int32_t pool_copy(Call& call);
int32_t pool_used(Call& call);
int32_t get_rsc_string(Call& call);
int32_t obj_insert(Call& call);
int32_t obj_delete(Call& call);
int32_t rs_creat(Call& call);
// ---- end of resources, trees and pools ----

// List texts (server/text/list_texts.cpp).
int32_t change_ltext(Call& call);

// ---- List contents, marks, cells and elements (server/objects/lists/) ----
int32_t set_list(Call& call);
int32_t set_marke(Call& call);
int32_t set_lmarken(Call& call);
int32_t set_tabs(Call& call);
int32_t set_tab_element(Call& call);
int32_t set_linfo_obj(Call& call);
int32_t set_line_distance(Call& call);
int32_t change_i_element(Call& call);
int32_t set_elements(Call& call);
// ---- end of list contents ----

// ---- Object values (server/objects/value_queries.cpp) ----
int32_t get_attr(Call& call);
int32_t get_handling(Call& call);
int32_t get_state(Call& call);
int32_t get_switch(Call& call);
int32_t get_active_switch(Call& call);
int32_t get_pos(Call& call);
int32_t get_pvalue(Call& call);
int32_t get_length(Call& call);
int32_t get_slider(Call& call);
int32_t get_spin_control(Call& call);
int32_t get_obj_desc(Call& call);
int32_t get_next_obj(Call& call);
int32_t get_obj_typs(Call& call);
int32_t get_color(Call& call);
int32_t get_memlist(Call& call);  // memory_lists.cpp
int32_t get_bitmap(Call& call);       // image_queries.cpp
int32_t get_bitmap_name(Call& call);
int32_t get_icon(Call& call);
// ---- end of object values ----

// ---- Texts, names and lists (server/objects/text_queries.cpp, list_queries.cpp) ----
int32_t get_text(Call& call);
int32_t get_caption(Call& call);
int32_t get_text_width(Call& call);
int32_t get_obj_help(Call& call);
int32_t get_etext(Call& call);
int32_t get_etext_valid(Call& call);
int32_t get_name(Call& call);
int32_t check_unique_name(Call& call);
int32_t get_rscpath(Call& call);
int32_t get_ltext(Call& call);
int32_t get_ltext_info(Call& call);
int32_t get_lmarken(Call& call);
int32_t get_tabs(Call& call);
// ---- end of texts, names and lists ----

// --- event queue (event_queue.cpp) ---
int32_t unget_etext_event(Call& call);
int32_t unget_keys(Call& call);
// --- end of event queue ---

// ---- Object texts and captions (server/objects/text_setters.cpp) ----
int32_t set_text(Call& call);
int32_t set_caption(Call& call);
// ---- end of object texts ----

// ---- Values, edit texts, names and help (server/objects/values/) ----
int32_t set_slider(Call& call);
int32_t set_spin_control(Call& call);
int32_t set_pvalue(Call& call);
int32_t set_event_mode(Call& call);
int32_t set_para_obj(Call& call);
int32_t set_etext(Call& call);
int32_t set_etext_valid(Call& call);
int32_t set_text_from(Call& call);
int32_t set_name(Call& call);
int32_t set_obj_help(Call& call);
// ---- end of values ----

// ---- Resource files (server/objects/rsc_handlers.cpp) ----
int32_t rs_load(Call& call);
int32_t rs_save(Call& call);
// ---- end of resource files ----

// ---- Palette (server/render/palette_commands.cpp) ----
int32_t set_background(Call& call);
int32_t alloc_color(Call& call);
int32_t free_color(Call& call);
int32_t alloc_colors(Call& call);
int32_t set_color_nr(Call& call);
int32_t get_color_nr(Call& call);
// ---- end of palette ----

// ---- Window geometry (server/objects/window_areas.cpp, geometry_queries.cpp) ----
int32_t calculate_window(Call& call);
int32_t get_screen_size(Call& call);
int32_t get_obj_size(Call& call);
int32_t get_size_of(Call& call);
int32_t get_work_area(Call& call);
int32_t get_cursor(Call& call);
int32_t get_window_id(Call& call);
int32_t get_window_stack(Call& call);
int32_t get_obj_font(Call& call);  // object_fonts.cpp
int32_t get_obj_cursor(Call& call);
int32_t get_line_distance(Call& call);
// ---- end of window geometry ----
// The design tables a client replaces (server/forms/system_tables.cpp).
int32_t set_boxen_design(Call& call);

// ---- Object changes (server/objects/object_changes.cpp, aspect_setters.cpp, look_setters.cpp) ----
int32_t set_obj_desc(Call& call);
int32_t set_pos(Call& call);
int32_t set_handling(Call& call);
int32_t set_attr(Call& call);
int32_t set_state(Call& call);
int32_t set_switch(Call& call);
int32_t set_obj_font(Call& call);
int32_t set_obj_tool(Call& call);
int32_t set_obj_zoom(Call& call);
int32_t change_obj_size(Call& call);
int32_t set_color(Call& call);
// ---- end of object changes ----

// Opens or redraws a form's window (server/forms/form_draw.cpp).
int32_t form_draw(Call& call);
// Redraws a form's open window in place (server/forms/diff_draw.cpp).
int32_t diff_draw(Call& call);

// ---- Closing forms and switching the design (server/forms/form_redraw.cpp, new_design.cpp) ----
int32_t form_redraw(Call& call);
int32_t new_design(Call& call);
// ---- end of closing forms ----

// ---- Task supervision: raising a task, changing an object's type ----
int32_t raise_task(Call& call);  // server/core/task_commands.cpp
int32_t change_typ(Call& call);  // server/objects/change_type.cpp
// ---- end of task supervision ----

// ---- Desktop and notification icons (server/win32/icon_commands.cpp) ----
int32_t install_icon(Call& call);
int32_t free_icon(Call& call);
// ---- end of icons ----

// ---- Images into objects (server/objects/image_setters.cpp, pixel_edit.cpp, task_images.cpp) ----
int32_t set_bitmap(Call& call);
int32_t set_icon(Call& call);
int32_t set_pixels(Call& call);
int32_t set_bitmap_name(Call& call);
int32_t set_task_icon(Call& call);
int32_t set_task_iconname(Call& call);
int32_t set_icon_from(Call& call);    // icon_from.cpp
int32_t set_bitmap_pool(Call& call);
int32_t set_icon_list(Call& call);    // icon_list_setters.cpp
int32_t set_image_list(Call& call);
// ---- end of images into objects ----

// ---- Language tables (server/objects/language_handlers.cpp) ----
int32_t change_language(Call& call);
int32_t set_language(Call& call);
// ---- end of language tables ----

}  // namespace qe::handlers
