// API help lines: every setting control of a property dialog shows, as its
// help text, the library call a program would make for the same setting.
#pragma once
#include <cstdint>

namespace qe::treeed {

// A help text shown as it is ('%' included), whatever the formatting mode.
void set_help_line(int tree, int control, const char* text);
void set_help_line(int tree, int control, const char16_t* text);

// Switches the library's text formatting off for its lifetime.
class UnformattedTexts {
 public:
  UnformattedTexts();
  ~UnformattedTexts();
  UnformattedTexts(const UnformattedTexts&) = delete;
  UnformattedTexts& operator=(const UnformattedTexts&) = delete;

 private:
  bool was_on_;
};

// "QE_" + the colour's name (only the low byte counts); empty for numbers
// without a name. The text lives until the next call.
const char* colour_name(int32_t colour);

// Each reads the selector's position, sets the help text of that control
// and returns the position; positions without a text leave it as it was.
int show_placement_help(int tree, int control);
int show_grid_help(int tree, int control);
int show_background_help(int tree, int control);
int show_hotkey_help(int tree, int control);
int show_design_choice_help(int tree, int control);
int show_key_handling_help(int tree, int control);
// Reads selector 228 of tree 9 whatever control is given.
int show_text_style_help(int tree, int control);
// Uses the selected entry's value instead of the position; returns it.
int show_event_mode_help(int tree, int control);

// Both controls get the design line; 0.
int show_design_help(int tree, int first, int second, int32_t design);
// The spin line on the five value fields of tree 3 of the open dialog.
void show_spin_help(const char16_t* text, int length, int position);
// The frame and slider lines of tree 9 of the open dialog.
void show_slider_help(int object_type);

}  // namespace qe::treeed
