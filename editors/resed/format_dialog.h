// The format replacement dialog (tree 25): windows and object types to look
// at, search and replace values, the hits with their ticks.
#pragma once
#include <string>
#include <vector>

#include "editors/resed/format_replace.h"
#include "editors/shared/font_families.h"
#include "library/events/events.h"

namespace qe::resed {

inline constexpr int kFormatTree = 25, kFormatPages = 284, kWindowTicks = 285, kFirstTypeSwitch = 286;
inline constexpr int kSearchColour = 303, kSearchFontColour = 312, kSearchFont = 310, kSearchHeight = 311,
                     kSearchStyle = 321;
inline constexpr int kReplaceColour = 304, kReplaceFontColour = 315, kReplaceFont = 314, kReplaceHeight = 316,
                     kReplaceStyle = 323;
inline constexpr int kTickAll = 325, kTickNone = 326, kFormatClose = 327, kHitList = 328, kSearchButton = 331,
                     kReplaceButton = 334;
// Built-in symbols of the tick lists.
inline constexpr int kTickedIcon = 0x8024, kUntickedIcon = 0x8023, kReplacedIcon = 0x800D;
// Pages of selector 284.
enum FormatPage { kWindowsPage, kTypesPage, kValuesPage, kHitsPage };

// The ticks the lines show are the choice; they follow the lists' marks
// whenever those change.
struct FormatDialog {
  int window = -1;
  std::vector<std::u16string> window_lines, hit_lines;
  std::vector<format_hit> hits;
  format_criteria search, replace;  // colours as picked, the rest read at search and replace
  std::vector<qe::editors::font_family> families;
  bool written = false;

  void open();
  // One event (`object` the list of a -58): true when the dialog ends.
  bool event(int code, int object);
  void close();
  // Reads the switches and the values of the fields into `types`, `search`
  // and `replace`.
  void read_criteria(type_switches* types);
  void search_hits();
  void replace_ticked();
};

// 1 when a replacement was written.
int format_replace_dialog();

// A hit and its line in list 328.
void hit_list_add(FormatDialog& d, int tree, int object, const std::vector<std::string>& names);
// Rewrites the ticks of `lines` from the marks of list (tree, list).
void tick_refresh(int tree, int list, std::vector<std::u16string>& lines, bool hit_list);
void colour_sample(int tree, int object, int value);
void font_selector_fill(int tree, int object, const std::vector<qe::editors::font_family>& families,
                        const std::u16string& first);
// Attribute 0x100 (inactive) of the buttons for the page shown.
void replace_buttons(const FormatDialog& d, int busy);

}  // namespace qe::resed
