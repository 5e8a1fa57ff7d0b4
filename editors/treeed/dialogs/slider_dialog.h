// Sliders: the two values, handling, and the look: simple or styled with
// knob, track and scale styles, colours, positions, a knob picture from the
// icon pool and a group; the SLIDER link of an HMI project.
#pragma once

namespace qe::treeed {

inline constexpr int kSliderDialogTree = 16;

// Shows five entries of a style strip from the first visible one (moved so
// that the selected style is visible), switches the selected one on and
// enables the scroll buttons that can move; the first visible entry.
int show_style_strip(int tree, int left, int right, const int* icons, int count, const int* switches, int visible,
                     int first, int selected);
// The styled-slider controls for kind 6, not for kind 1; nothing when the
// kind is the one of the last call (-1 forgets it).
void enable_slider_style_controls(int kind);
// The knob-picture controls and their label.
void enable_knob_icon_controls(bool on);

// 1 when the dialog ended with OK.
int treeed_slider_dialog(int tree, int object);

}  // namespace qe::treeed
