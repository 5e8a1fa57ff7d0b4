// The new-object palette: object types, standard buttons, and the pictures
// and vector objects of the pools, placed into the edited window.
#pragma once
#include <cstdint>

namespace qe::treeed {

struct PaletteChoice {
  int type = -1;        // object type, with a variant in bits 8..10, or a standard-button code
  bool result = false;  // the type is also the palette's result
};
// What a palette button stands for; type -1 for other events.
PaletteChoice palette_choice(int event);

// The event mode of the edited window while a type is placed: 5 for lines.
int placing_event_mode(int type);

// Where the buttons of the pool entry `index` go on a palette page.
struct PoolButtonPlace {
  int32_t frame_x, frame_y, picture_x, picture_y;
};
PoolButtonPlace pool_button_place(int index);
// The y of a page's label below `count` entries (its file button 36 lower).
int32_t pool_label_y(int count);

// Page 3 gets one button per bitmap-pool entry, page 4 per vector-pool entry.
void build_pool_buttons(int page);

// Shows the palette (tree 38, or 45 for dialog texts when `variant` is set)
// and places what the user chose at (x, y) on `parent` (the touched-object
// marker: the object under the pointer). The standard-button type chosen, 1
// when a picture was placed, else 0.
int choose_new_object(int variant, int x, int y, int parent);

// The canvas menu's new object at the pointer; 1 when the window changed.
int insert_vector_object(int tree, int x, int y);

}  // namespace qe::treeed
