// The property panels on the right of the main window: which panel shows,
// what each widget stands for, and how a widget edit becomes a setting and
// an edit of the selected figures. Panel edits between two panel switches
// are undone as one step.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "editors/vecedit/vecedit_model.h"

namespace qe::vecedit {

// Panel types.
enum PanelType : int {
  kNamePanel = 0, kGeometryPanel, kGroupPanel, kFillPanelType, kLinePanelType, kTextColourPanel, kLineStylePanel,
  kEmptyPanel, kSectorPanel, kShadowPanel, kFacePanel, kObjectPanel, kAnimationPointsPanel, kNoAnimationPanel,
  kScalePanel, kMarkPanel, kPanelTypes
};

// What switching to a type sets: pool title (-1 unchanged), "ANIMATE_TAB"
// (-1 unchanged) and the page of register 34.
struct PanelRow {
  int title, tab, page;
};
PanelRow panel_row(int type);

// 0..359,999 (1/1000 degree).
int32_t normalise_angle(int64_t angle);

// While a panel switch runs the undo stack takes nothing.
bool panel_switching();
// The copy of the list from before the current panel's edits, when one of
// them changed something (the caller owns it); else null.
vector_element* take_pending_panel_copy(int* count);
void flush_panel_undo();

void show_panel(vecedit_state& state, int type, const char* title);
int active_panel();
// The flags of the figure's scale as last read or edited (bit 0: scale on).
int panel_flags();
void set_panel_flags(int flags);
// Set while the main window handles its mode register 90.
void set_mode_register_flag(bool on);
// After a loop changed the figure: the active panel shows it again.
void panel_hook(vecedit_state& state);
void panel_event(vecedit_state& state, int object);
int is_panel_object(int object);
// The panel type a main-window button opens, -1: none.
int opened_panel(int object);
// The number of the sector dial's open angle among its values (the start
// angle is the other).
constexpr int kSectorOpenValue = 0;
// The object whose event is being handled, -1: none.
int panel_event_object();

// Edits with the widget's value already read.
void apply_line_style(vecedit_state& state, int object, int value);
void apply_text_widget(vecedit_state& state, int object, int value);
void apply_rotation(vecedit_state& state, int object, int value);
void apply_sector(vecedit_state& state, int object, int value);
void apply_shadow(vecedit_state& state, int object, int value);
void apply_face(vecedit_state& state, int object, int value);
// Colour panel target: 0 fill, 1 line, 2 text.
void apply_colour_mode(vecedit_state& state, int target, int mode);
// 447, 449 (the colour chosen) and the gradient switches 438..445.
void apply_colour_value(vecedit_state& state, int target, int object, int value);
// The transparency widgets: gradient switches 451..458, the percent sliders
// 460 and 463, the mode choice 648.
void apply_transparency(vecedit_state& state, int target, int object, int value);
void show_transparency(vecedit_state& state, int target);
void apply_object_header(vecedit_state& state, int object, int value);
// Point table 799: column 6 deletes the row's point, 5 toggles its curve bit.
void apply_point_table(vecedit_state& state, int column, int row);
// 44, 97, 145, 147, 706, 708, 711, 713 of the geometry panel.
void apply_geometry(vecedit_state& state, int object, int value);
// The point table's lines of the current polyline or polygon.
std::vector<std::u16string> point_table_lines(const vecedit_state& state);

// A colour field: an inline colour, text 75 for none, empty for -1.
void show_colour(int object, int colour);

void show_name_panel(vecedit_state& state);
void show_geometry_panel(vecedit_state& state);
void show_group_panel(vecedit_state& state);
void show_colour_panel(vecedit_state& state, int target);
void show_line_style_panel(vecedit_state& state);
void show_sector_panel(vecedit_state& state);
void show_shadow_panel(vecedit_state& state);
void show_face_panel(vecedit_state& state);
void show_object_panel(vecedit_state& state);

}  // namespace qe::vecedit
