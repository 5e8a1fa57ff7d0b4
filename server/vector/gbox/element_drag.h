// Creating, moving, turning and reshaping vector figures of a graphic box
// with the pointer, in the box's edit modes.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;

// Edit modes as clients set them per button.
inline constexpr int32_t kEditPick = 1, kEditNewLine = 3, kEditFromLastEnd = 9, kEditMove = 20, kEditRotate = 21,
                         kEditShape = 22, kEditLastFigureMode = 19;

// Where the last edit drag ended (screen) and the figure it changed; mode 9
// starts there.
struct EditDragMemory {
  bool has_end = false;
  int32_t end_x = 0, end_y = 0;
  int32_t figure = -1;  // first element of the figure changed last; -1 none
};
EditDragMemory& edit_drag_memory();

// Drags from the press at (x, y) (screen) until the buttons are up: a new
// line (mode 3 without a handle), or the figure of handle `handle` (-1 none)
// moved, turned or reshaped by `mode`. 1 when the pointer ended elsewhere
// than the press, else 0; -1 when the handle's element is missing.
int32_t element_drag(obj_rec* object, int32_t handle, int32_t mode, int32_t x, int32_t y);

// A press at (x, y) (screen) on the work area of a box whose pressed button
// has edit mode `mode` (not 0): the object's number for a pick or a changed
// figure, else -1.
int32_t gbox_edit_press(obj_rec* object, int32_t mode, int32_t x, int32_t y);

}  // namespace qe
