#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "library/transport/command_table.h"
#include "library/transport/commands.h"

namespace {

struct NameCase {
  int number;
  const char* name;
  int result;
};

// One case per printing rule: empty entry, kind letters G/S/O/R, L (with and
// without its own "_"), W and C on error entries, C and other upper case on
// commands, lower case, the "(" cut, and numbers past the table.
const NameCase kNameCases[] = {
    {0, "0", 1},
    {59, "59", 1},
    {1, "qe_set_event_mode", 1},
    {2, "qe_get_text_width", 1},
    {28, "qe_obj_refresh", 1},
    {170, "qe_remote_read_file", 1},
    {37, "qe__qe_free_font", 1},
    {108, "qe_set_image_list", 1},
    {217, "qe_kill", 1},
    {213, "EVENT_ENABLE", 1},
    {216, "SEND_DATA", 1},
    {218, "COPY_FILE", 1},
    {165, "L_REMOTE__REMOTE_READ_FILE", 1},
    {215, "L_REMOTE_REMOTE_LSEEK", 1},
    {240, "L_REMOTE_MAKDIR", 1},
    {256, "not defined", 1},
    {257, "wrong address", 1},
    {263, "can't open *.rsc file", 1},
    {273, "wrong  no valid resource", 1},
    {272, "can't find icon", 1},
    {291, "can't get icon, please use qe_get_image", 1},
    {292, "", -1},
    {-1, "", -1},
    {0x7fffffff, "", -1},
};

TEST(CommandNames, PrintingRules) {
  for (const NameCase& c : kNameCases) {
    char buffer[QE_FUNCTION_NAME_SIZE];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(qe_get_function_name(c.number, buffer), c.result) << c.number;
    EXPECT_STREQ(buffer, c.name) << c.number;
  }
}

// The printed name of every entry, as the command table and the error texts list
// them; a typing slip in a stored entry shows up here.
const char* const kPrintedNames[QE_COMMAND_NAME_COUNT] = {
    "0", "qe_set_event_mode", "qe_get_text_width", "qe_set_icon_list", "qe_timer", "qe_diff_draw",
    "qe_set_obj_zoom", "qe_raise_task", "qe_change_i_element", "qe_set_g_obj", "qe_clr_g_obj",
    "qe_get_g_obj", "qe_change_g_element", "qe_form_draw", "qe_form_redraw", "qe_unget_etext_event",
    "qe_get_cursor", "qe_set_etext_valid", "qe_get_lmarken", "qe_set_marke", "qe_install_icon",
    "qe_free_icon", "qe_check_unique_name", "qe_get_pos", "qe_set_text_from", "qe_get_pvalue",
    "qe_get_state", "qe_get_bitmap", "qe_obj_refresh", "qe_get_etext_valid", "qe_load_font",
    "qe_rs_rename", "qe_set_g_view", "qe_get_bitmap_name", "qe_obj_draw", "qe_obj_state",
    "qe_set_bitmap_name", "qe__qe_free_font", "qe_change_typ", "qe_get_language", "qe_rs_change",
    "qe_rs_free", "qe_set_tabs", "qe_rs_load", "qe_set_obj_font", "qe_get_obj_font",
    "qe_set_tab_element", "qe_set_list", "qe_set_pos", "qe_get_obj_size", "qe_set_pvalue",
    "qe_set_state", "qe_set_text", "qe_set_levent_mode", "qe_grab_buttons",
    "qe_shared_memory_create", "qe_shared_memory_delete", "qe_ungrab_buttons", "qe_rs_name", "59",
    "qe_get_tabs", "qe_set_etext", "qe_get_screen_size", "63", "qe_obj_synchronize", "qe_get_attr",
    "qe_get_handling", "qe_set_language", "qe_get_font_size", "qe_get_caption", "qe_get_g_element",
    "qe_set_obj_grid", "qe_get_obj_cursor", "qe_change_g_obj", "qe_clip_cursor", "qe_get_obj_desc",
    "qe_set_obj_desc", "qe_set_task_icon", "qe_new_design", "qe_manage_window", "80",
    "qe_mouse_info", "qe_move_box", "qe_set_line_distance", "qe_set_cursor_form",
    "qe_set_background", "qe_get_tab_validity", "qe_get_next_obj", "qe_get_size_of", "qe_size_box",
    "qe_get_rsc_info", "qe_get_text", "qe_set_icon_from", "qe_get_window_stack",
    "qe_set_task_iconname", "qe_get_window_id", "qe_get_length", "qe_obj_redraw", "qe_set_lmarken",
    "qe_set_dialog_text", "qe_get_ltext_info", "qe_get_ltext", "qe_change_ltext", "qe_get_etext",
    "qe_set_linfo_obj", "qe_get_memlist", "qe_set_cursor_mode", "qe_get_rscpath",
    "qe_set_image_list", "qe_alloc_color", "qe_desktop", "qe_calculate_window",
    "qe_set_para_design", "qe_free_color", "qe_set_boxen_design", "115", "qe_set_pixels",
    "qe_obj_copy", "qe_get_window_design", "119", "120", "121", "122", "qe_set_g_info",
    "qe_pool_copy", "qe_get_work_area", "qe_pool_used", "qe_get_line_distance", "qe_set_bitmap",
    "qe_set_bitmap_pool", "qe_change_obj_size", "qe_get_active_switch",
    "qe_set_keyboard_simulation", "qe_get_rsc_string", "qe_set_keyboard_layout", "qe_obj_scroll",
    "qe_alloc_colors", "qe_alloc_cursor", "qe_popup_menu", "qe_unget_keys", "qe_move_cursor",
    "qe_set_obj_help", "qe_get_touched_obj", "qe_get_obj_help", "qe_set_spin_control", "145",
    "qe_set_screen_saver", "qe_get_spin_control", "148", "149", "150", "qe_set_obj_tool", "152",
    "qe_change_language", "154", "qe_change_text", "qe_set_attr", "qe_set_handling", "158", "159",
    "qe_draw_dialogbox", "161", "162", "qe_dialogbox", "qe_get_dialog_info",
    "L_REMOTE__REMOTE_READ_FILE", "qe_obj_insert", "qe_obj_delete", "qe_rs_save", "qe_rs_creat",
    "qe_remote_read_file", "qe_set_elements", "qe_set_color", "qe_set_task_name", "qe_deinit_appl",
    "qe_get_name", "qe_get_switch", "qe_set_switch", "qe_set_name", "qe_set_plength",
    "qe_get_obj_typs", "qe_set_para_obj", "182", "183", "qe_calculate_dialogbox",
    "qe_remote_write_file", "qe_set_icon", "qe_get_icon", "L_REMOTE__REMOTE_WRITE_FILE",
    "qe_free_dialogbox", "190", "qe_set_caption", "qe_get_slider", "qe_set_slider",
    "qe_set_color_nr", "qe_get_color_nr", "qe_get_color", "qe_remote_get_last_error",
    "L_REMOTE__REMOTE_GET_LAST_ERROR", "199", "200", "qe_remote_copy_file",
    "L_REMOTE__REMOTE_COPY_FILE", "qe_remote_ident", "qe_remote_rename", "qe_remote_getfstat",
    "L_REMOTE__REMOTE_EXEC", "qe_remote_exec", "208", "209", "210", "qe_hardcopy",
    "L_REMOTE__REMOTE_GET_FILELIST", "EVENT_ENABLE", "qe_remote_lseek", "L_REMOTE_REMOTE_LSEEK",
    "SEND_DATA", "qe_kill", "COPY_FILE", "NO_OPERATION", "qe_is_task", "qe_get_task_name",
    "qe_send_task_event", "qe_alloc_message", "qe_read_message", "qe_write_message",
    "qe_free_message", "qe_remote_connect", "qe_remote_shutdown", "qe_remote_get_filelist",
    "qe_remote_mkdir", "qe_remote_creat", "qe_remote_write", "qe_remote_close",
    "qe_remote_setfstat", "qe_remote_unlink", "qe_remote_access", "qe_remote_read",
    "qe_remote_device_info", "qe_remote_rmdir", "L_REMOTE_MAKDIR", "L_REMOTE_CREAT_FILE",
    "L_REMOTE_WRITE_FILE", "L_REMOTE_CLOSE_FILE", "L_REMOTE_SETFSTAT", "L_REMOTE_UNLINK",
    "L_REMOTE_ACCESS", "L_REMOTE__SEND_TASK_EVENT", "L_REMOTE_READ_FILE", "L_REMOTE_DEVICE_INFO",
    "L_REMOTE_RMDIR", "qe_remote_open", "L_REMOTE_OPEN_FILE", "L_REMOTE_RENAME",
    "L_REMOTE_GETFSTAT", "L_REMOTE_IDENT", "not defined", "wrong address", "wrong object type",
    "wrong ID or handle", "wrong resource name", "window object not found", "object not found",
    "can't open *.rsc file", "can't open *.txt file", "memory allocation error", "wrong parameter",
    "wrong position", "wrong coordinates", "wrong reference to object", "can't open *.hin file",
    "window still exist", "can't find icon", "wrong  no valid resource", "wrong path",
    "command not supported", "pool object missing", "can't find dialogue entry",
    "permission denied", "can't open shared memory", "resource is still in use",
    "resource format to new", "wrong mode", "wrong length", "can't open *.def file",
    "resource damaged or to new", "can't access file", "unknown display", "task not found",
    "event queue full", "send a signal failed", "can't get icon, please use qe_get_image",
};

TEST(CommandNames, EveryEntryPrintsAsListed) {
  for (int n = 0; n < QE_COMMAND_NAME_COUNT; ++n) {
    char buffer[QE_FUNCTION_NAME_SIZE];
    ASSERT_EQ(qe_get_function_name(n, buffer), 1);
    EXPECT_STREQ(buffer, kPrintedNames[n]) << n;
    EXPECT_LT(qe::function_name(n).size(), size_t{QE_FUNCTION_NAME_SIZE}) << n;
  }
}

struct LetterCase {
  unsigned number;
  int position;
  char letter;
};

const LetterCase kLetterCases[] = {
    {2, 2, 's'},   {108, 0, 'i'}, {3, 0, 'd'},   {0, 0, 'd'},   {1, 0, 'i'},   {1, 1, 'd'},
    {2, 0, 'd'},   {2, 1, 'h'},   {2, 3, 'h'},   {108, 7, 's'}, {108, 10, 'h'}, {52, 2, 'd'},
    {256, 0, 'd'}, {291, 0, 'd'}, {300, 0, 'd'},
    // Past the stored letters (the ")" and beyond) and before them: decimal.
    {1, 2, 'd'},   {2, 4, 'd'},   {2, 40, 'd'},  {108, 11, 'd'}, {108, -1, 'd'},
};

TEST(CommandNames, ParameterLetters) {
  for (const LetterCase& c : kLetterCases)
    EXPECT_EQ(qe_get_parameter_interpretation(c.number, c.position), c.letter)
        << c.number << "," << c.position;
}

TEST(CommandBatching, QueuedSetIsTheBatch) {
  // The batch of the request transport, listed independently of the table.
  const std::set<uint32_t> batch = {10,  19,  21,  24,  28,  32,  34,  35,  36,  38,  40,  42,  44,
                                    48,  50,  51,  52,  61,  64,  71,  76,  77,  92,  113, 123, 141,
                                    144, 153, 156, 157, 171, 172, 177, 178, 186, 193, 194};
  std::set<uint32_t> batched;
  for (uint32_t n = 0; n < QE_COMMAND_COUNT; ++n)
    if (qe::command_is_batched(n)) batched.insert(n);
  EXPECT_EQ(batched.size(), 37u);
  EXPECT_EQ(batched, batch);

  EXPECT_EQ(qe::batching_of(QE_CMD_set_text), qe::Batching::queued);
  EXPECT_EQ(qe::batching_of(QE_CMD_get_text), qe::Batching::answered);
  EXPECT_EQ(qe::batching_of(QE_CMD_deinit_appl), qe::Batching::no_wait);
  EXPECT_EQ(qe::batching_of(QE_CMD_clr_g_obj), qe::Batching::queued);
  EXPECT_EQ(qe::batching_of(QE_CMD_timer), qe::Batching::none);
  EXPECT_EQ(qe::batching_of(0), qe::Batching::none);
  // Only the command word's low byte names the command.
  EXPECT_TRUE(qe::command_is_batched(52u | (155u << 24)));
}

static_assert(QE_CMD_set_event_mode == 1 && QE_CMD_set_text == 52 && QE_CMD__qe_free_font == 37 &&
              QE_CMD_deinit_appl == 174 && QE_CMD_send_data == 216 && QE_CMD_link_makdir == 240 &&
              QE_CMD_link_ident == 255);

}  // namespace
