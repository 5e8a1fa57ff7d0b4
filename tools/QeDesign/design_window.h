// The design editor's main form, its event loop and dialogs.
#pragma once

#include <string>

#include "tools/QeDesign/design_model.h"

namespace qe::qedesign {

struct Editor {
  Working w;
  int rsc = -1;
  std::string install;
  std::string user;
  bool expert = false;
  int private_colour[5] = {-1, -1, -1, -1, -1};
  int user_symbols = -1;  // the shared "UserDefinedSymbols" resource
};

int run_editor(Editor& e);

// The palette number that shows a design colour: a true colour goes into the
// private entry of `slot` (0..4), -1 shows as the default colour 35.
int shown_colour(Editor& e, int32_t colour, int slot);

// Dialogs; true when accepted.
bool active_design_dialog(Editor& e);
bool keyboard_dialog(Editor& e);
bool symbol_dialog(Editor& e);
// OK keeps the forms only when they differ from the built-in ones.
bool mouse_form_dialog(Editor& e);
bool dialogue_box_dialog(Editor& e);
// choice: FORMULAR, LISTE, PARAMETERLISTE or TERMINAL (kWindowStyles).
bool window_style_dialog(Editor& e, int choice);
// entry: one of kEditedFrames.
bool frame_style_dialog(Editor& e, int entry);
bool control_style_dialog(Editor& e);
// OK keeps the table only when it differs from the built-in one.
bool font_dialog(Editor& e);
// Offers symbols 0..19 to the server for the frames of design styles 7 and 9.
void publish_user_symbols(Editor& e);
// Reads a design into the editor and shows it.
bool open_design(Editor& e, const std::string& path);
// A file chosen with the selector ("*.conf", "*.sym"); empty when none.
std::string choose_file(const char* pattern, int flags);

}  // namespace qe::qedesign
