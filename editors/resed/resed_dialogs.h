// The grid and screen-size dialogs of the main window.
#pragma once

namespace qe::resed {

constexpr int kGridTree = 36, kGridCombo = 175;
constexpr int kScreenTree = 34, kScreenPreset = 254, kScreenWidth = 255, kScreenHeight = 256;

// The preset (1..4) of a screen size, 0 for a size of its own.
int screen_preset_of(long width, long height);
// The size of preset 1..4; false for another number.
bool screen_preset_size(int preset, long* width, long* height);
// A typed grid value: the number, or `old` for one below 1.
long grid_value_of(const char* text, long old);

// Tree 36: the grid for new windows.
int grid_dialog();
// Tree 34: the screen size the window editors get.
int screen_dialog();

}  // namespace qe::resed
