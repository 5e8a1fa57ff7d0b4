// The soft keyboard program: one process-wide state and the steps of its run,
// spread over keyboard_app.cpp (start-up and the event loop),
// keyboard_docked.cpp (the docked strip), keyboard_deliver.cpp (handing keys
// to other tasks) and keyboard_window.cpp (captions, key geometry, size and
// placement).
#pragma once

#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "library/objects/choices.h"
#include "library/objects/object_desc.h"
#include "tools/QeKeyboard/key_codes.h"
#include "tools/QeKeyboard/key_tables.h"
#include "tools/QeKeyboard/keyboard_options.h"
#include "tools/QeKeyboard/layout_list.h"
#include "tools/QeKeyboard/settings_file.h"

// The default layout: <install>/CONFIG/us.kbd into buffer (2,000 bytes); 1.
extern "C" QE_API int qe_get_keyboard_layout(char* buffer);

namespace qe {

struct KeyboardApp {
  KeyboardOptions opt;
  KeyboardLayout layout = builtin_us_layout();
  KeySender sender;
  std::vector<LayoutEntry> layouts;
  KeyboardSettings settings;
  std::string install, config_dir, layout_path;
  int own_rsc = -1;
  int window = -1;  // the keyboard form's window
  int target_type = -1;
  std::u16string target_text;  // the target's text at start
  int own_field = -1;          // 122 while docked
  int raise_task = 0;          // from the last focus-window event
  int frame = 0;               // caption height of an attached keyboard
  int base_w = 0, base_h = 0;
  int full_w = 0;  // the start-up width with every block
  int screen_w = 0, screen_h = 0;
  int dead_color = 29, char_color = 15, fkt_color = 65;
  unsigned char colour_cache[kScanCount] = {};
  bool modified = false, return_pressed = false, passing_nav = false, finished = false;
  bool real_return = false;  // a real Return key ended a docked keyboard
  bool docked = false;       // the form is laid out undocked
  int strip = 0;             // height of the docked field strip, once measured
  long viewer_offset = 0;
};

KeyboardApp& app();

// keyboard_window.cpp
// An object's text as it is: a '%' is doubled while texts are formats.
void set_plain_text(int tree, int object, const std::u16string& text);
void update_key_captions();
void set_keyboard_type(int type_object);
void show_numeric_block(int on);
void monitor_size_at(int x, int y, int& width, int& height);
void apply_size_and_fonts(int argc, char** argv, long stored_scaling);
void place_attached();
void set_transparency(int tree, int level);
void toggle_numeric_block();
int load_layout(const std::string& path);

// keyboard_docked.cpp
int draw_keyboard_form();
void set_docked(int docked);

// keyboard_deliver.cpp
void deliver_key(int tree, int& object, uint32_t code);
int change_focus_object(int rsc, int tree, int mode);
void click(int object, const Qe_event& e);
void show_page(int page);

// keyboard_settings.cpp: the settings window; its last event.
int settings_dialog();

// keyboard_edit.cpp
void edit_key(int object);
void edit_key_menu(int object, const Qe_event& e);
bool open_layout();
bool save_layout(bool ask_name);
// The save question before leaving the editor; false when cancelled.
bool may_discard_changes();

}  // namespace qe
