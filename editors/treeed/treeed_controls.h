// The controls of the property dialog that is open, as the event wait needs
// them: every slot is -1 while no dialog is open, and -1 never matches.
#pragma once
#include <cstdint>

namespace qe::treeed {

enum class Swatch { kText, kBackground, kActive, kFourth, kPosition, kExtra2, kExtra3, kCount };
inline constexpr int kSwatches = static_cast<int>(Swatch::kCount);
inline constexpr int kPlacementButtons = 8;

struct DialogControls {
  int tree = -1;      // the dialog's tree in its resource copy
  int resource = -1;  // that copy: events of other resources are not the dialog's
  int caption_type = -1, caption_tree = -1;
  int api_list = -1, manual_button = -1;
  int name_field = -1, number_field = -1;
  int x_field = -1, y_field = -1, width_field = -1, height_field = -1;
  int help_field = -1;
  int font[4] = {-1, -1, -1, -1};  // family list, size list, bold, italic
  // Horizontal 1, 2, 3, none, then vertical 1, 2, 3, none.
  int placement[kPlacementButtons] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int placement_switch = -1;
  int choice[3] = {-1, -1, -1};
  int swatch[kSwatches] = {-1, -1, -1, -1, -1, -1, -1};
  int32_t colour[kSwatches] = {-1, -1, -1, -1, -1, -1, -1};
  uint32_t placement_word = 0;
  int choice_value = -1;  // the line style: 0, 2 or 1 from the three buttons
  bool extended_palette = false;
};

DialogControls& dialog_controls();

}  // namespace qe::treeed
