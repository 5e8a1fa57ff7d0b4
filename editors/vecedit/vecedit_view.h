// The canvas view's zoom and grid, the list-wide moves the open and the
// group export need, and the number fields.
#pragma once
#include "editors/vecedit/vecedit_model.h"

namespace qe::vecedit {

// Objects of the main window (tree 0).
constexpr int kZoomDown = 31, kZoomUp = 32, kGridSwitch = 192, kZoomSlider = 541, kZoomText = 765;
// The state bit of a switch that is on.
constexpr int kSelectedState = 1;

// Sets the zoom (0 and -1 count as 1) with its text, slider and view.
void vecedit_set_zoom(vecedit_state& state, int zoom);
// Zoom and slider position (0..18, 9 = 100 %) into each other.
int zoom_of_slider(int position);
int slider_of_zoom(int zoom);
// The zoom the slider shows.
int slider_zoom();
// Objects 31, 32 and 541: moves the slider one step (or takes its position).
void zoom_step(vecedit_state& state, int object);
// Switches the grid; the previous value (-1: not yet set).
int vecedit_set_grid(vecedit_state& state, int on);
int& grid_state();

// Adds (dx, dy) to every absolute point of the list.
void vecedit_translate(vecedit_state& state, int dx, int dy);
// Moves the animation definitions to the front.
void vecedit_animations_first(vecedit_state& state);
// The object's text as a decimal number; 0 when empty.
int vecedit_read_number(int tree, int object);

}  // namespace qe::vecedit
