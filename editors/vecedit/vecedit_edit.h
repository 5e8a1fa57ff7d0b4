// The edit routine: the selection, the geometry of the current figure from
// the interaction rectangle, and the drawing settings written into the
// selected figures; its inverse that reads the settings back, and the tool
// bar that follows the current figure.
#pragma once
#include "editors/vecedit/vecedit_model.h"

namespace qe::vecedit {

// Operations of vecedit_edit (bits 0-7) and its flags.
constexpr int kEditClear = 0, kEditSelect = 1, kEditSettings = 2, kEditGeometry = 3, kEditRubberBand = 5;
constexpr int kEditSendFlag = 0x100, kEditNoSend = 0x1000, kEditAlwaysSend = 0x2000;

// Pointer modes besides the drawing tools' codes.
constexpr int kPointerNone = 0, kPointerRubberBand = 1000, kPointerMove = 1003, kPointerResize = 1004;

// Key-word bits of the modifiers.
constexpr int kShiftKeys = 0x40000, kCtrlKeys = 0x20000;

void vecedit_edit(vecedit_state& state, int op, int mask);
// 1 for a figure, 0 for a group or without a current element.
int vecedit_read_settings(vecedit_state& state);
void vecedit_update_panels(vecedit_state& state, int tree);

void vecedit_set_pointer_mode(int mode);
int vecedit_pointer_mode();
// The key word of the event being handled (the modifiers of a click).
int& vecedit_event_keys();

// Font family position (0..5) of a style and back.
int font_family_position(int style);
int font_family_bits(int position);
// The size typed in: taken only from 8 on, else the old one stays.
int font_size_from_text(const char* text, int old);
// The panel number of each property-menu entry (tree 21), -1 when hidden.
int* panel_of_entry();
void vecedit_font_to_controls(int style, int value, int selector, int text, int switch1, int switch2);
void vecedit_controls_to_font(int* style, int* value, int selector, int text, int switch1, int switch2);

// The figure's rotation (ROTATE with its ROTATE_POS) applied to (x, y).
void rotate_by_figure(const vector_element* elements, int count, int start, int* x, int* y);

}  // namespace qe::vecedit
