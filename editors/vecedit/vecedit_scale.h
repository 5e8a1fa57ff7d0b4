// Scales on lines and ellipses: the SCALE element with its range and labels,
// followed by up to three SCALE_MARK groups (main, intermediate and fine
// marks), how they are written from the settings and read back, and the
// scale and mark panels that edit them.
#pragma once
#include <cstdint>
#include <vector>

#include "editors/vecedit/vecedit_model.h"

namespace qe::vecedit {

constexpr int kScaleMaxElements = 20;
constexpr int kLabelChars = 99;

// 1 linear (LINE), 14 circular (the ellipse shapes), 0 no scale possible.
int scale_base(int kind);

// Builds the elements of the state's scale; at most kScaleMaxElements. The
// TEXTW names a new owned text, which the caller keeps or frees.
std::vector<vector_element> encode_scale(const vecedit_state& state);
// The settings from a scale group (elements[0] the SCALE) of n elements.
void decode_scale_group(const vector_element* elements, int n, scale_settings& out);
// The defaults a figure without scale shows.
void default_scale(const vecedit_state& state, scale_settings& out);
// Reads the scale of the current figure into the state (defaults without).
void decode_scale(vecedit_state& state);

// Index of the figure's shape that can carry a scale, -1: none.
int scale_shape_of(const vecedit_state& state, int figure);
// The scale group behind a shape: its first index and length (0: none).
int scale_group_length(const vecedit_state& state, int shape, int* first);
// Replaces the current figure's scale group by the state's; false without a
// scale base. Does not send.
bool write_scale(vecedit_state& state);

// Releases the texts of TEXT, TEXTW and NAME and the images of BITMAP that
// are the editor's own blocks; the array stays.
void free_element_payloads(vector_element* elements, int count);

// The panels.
void show_scale_panel(vecedit_state& state);
void show_mark_panel(vecedit_state& state, int opener);
void scale_event(vecedit_state& state, int object);
void mark_event(vecedit_state& state, int object);
void back_to_scale_panel(vecedit_state& state);
int is_scale_object(int object);
int is_mark_object(int object);
// The level the mark panel edits (0..2).
int mark_level();

}  // namespace qe::vecedit

namespace qe::vecedit {

// Scale and mark widget edits with the value read; true when the scale
// settings changed. The level is the mark panel's.
bool apply_scale_value(vecedit_state& state, int object, int value);
bool apply_mark_value(vecedit_state& state, int level, int object, int value);
// 758 and 759 are offered on the first level with labels in a font only.
bool mark_label_options_enabled(const vecedit_state& state, int level);

}  // namespace qe::vecedit
