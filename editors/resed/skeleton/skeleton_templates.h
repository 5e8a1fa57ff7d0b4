// The functions a C skeleton carries after its main function: a set_ function
// for every list, icon list and graphic box the program fills, a handle_
// function for every object whose events it processes. Each template appends
// its function to the generated text.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "library/objects/object_desc.h"

namespace qe::resed::skeleton {

// Handler kinds of the handler list; the generated function is always
// "handle_" plus the object's name.
enum HandlerKind : int {
  kNoHandler = 0,
  kListHandler = 1,
  kMultiListHandler = 2,
  kEditorHandler = 3,
  kTableHandler = 4,  // never chosen
  kDragDropHandler = 5,
  kMultiDragDropHandler = 6,
  kGraphicHandler = 7,
  kInputHandler = 8,
  kComboHandler = 9,
};

// How the text is written: comments on, UNICODE mode ("u" literals and the
// "wcs" string family, else no prefix and "str"). 16-bit text is char16_t
// here: an "L" literal would be 32-bit.
struct TextStyle {
  bool comments = false;
  bool unicode = false;
  std::string_view family() const { return unicode ? "wcs" : "str"; }
  std::string_view prefix() const { return unicode ? "u" : ""; }
};

// What the window's first pass counted and the templates need.
struct WindowCounts {
  int inputs_catching_keys = 0;  // event-sending input texts with bit 26
  int combos_catching_keys = 0;  // event-sending combo boxes with bit 26
};

// Per window: dialog 35 is asked for each interactive graphic box until it
// gets an answer other than YES.
struct ToolQuestion {
  bool declined = false;
};

// The handler kind of a list or icon list `o` in the drawn or loaded tree
// `tree` (qe_get_tabs for the tab columns).
int list_kind(long tree, const Object& o);
// A graphic box with a fixed vector list gets neither set_ nor handle_.
bool gbox_has_fixed_list(long tree, const Object& o);

// "QE_" + the colour's name, or "" for a colour without a name.
std::string colour_constant(int colour);
// The 32 colour numbers of tree 12's palette in display order.
extern const int kGridPalette[32];

void set_list_template(std::string& text, std::string_view name, const TextStyle& style);
void set_icon_list_template(std::string& text, std::string_view name, const TextStyle& style);
// Asks tree 12 (view and grid) and, for an interactive box, dialog 35.
// Returns false when tree 12 was cancelled: no function is written.
bool set_graphic_template(std::string& text, std::string_view name, const TextStyle& style,
                          bool interactive, ToolQuestion& tool, std::string_view window_name,
                          int work_width, int work_height);
// What tree 12 gave for a graphic box: view mode 0..2 and the eight view
// values (objects 47 ... 150), grid kind 0 (none) or 1..3 with its four values
// (153, 194, 230, 232) and colour number, and whether the tool line goes in.
// A value left empty, or one that is no whole number, takes its default.
struct GraphicSettings {
  int view_mode = 0;
  std::array<std::string, 8> view;
  int grid = 0;
  std::array<std::string, 4> grid_values;
  int grid_colour = 2;
  bool tool = false;
};
// The set_ function of a graphic box once its settings are known.
void set_graphic_text(std::string& text, std::string_view name, const TextStyle& style,
                      const GraphicSettings& settings, int work_width, int work_height);

void handle_list_template(std::string& text, int kind, const TextStyle& style, std::string_view name);
void handle_graphic_template(std::string& text, const TextStyle& style, std::string_view name);
// `type` 3 (input text) or 34 (combo box).
void handle_input_template(std::string& text, const TextStyle& style, int type,
                           const WindowCounts& counts, std::string_view name);

}  // namespace qe::resed::skeleton
