// What a drag of list items carries and shows: the drag image (a square
// picture, a label and the item count) and the drop position marked in a
// list under the pointer, which scrolls when the pointer rests near its edge.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qe {

struct obj_rec;

struct DragImage {
  std::vector<uint32_t> pixels;  // n x n, 0xAARRGGBB, rows from the top; empty: none
  int32_t size = 0;              // n
  std::u16string label;
  int32_t count = 0;             // items dragged
  bool present() const { return !pixels.empty() || !label.empty(); }
};
DragImage& drag_image();

// The picture an item is dragged with: a 766-byte icon image, or 32-bit
// pixels (0xAARRGGBB, rows from the top) of width x height.
struct DragPicture {
  const uint8_t* icon = nullptr;
  const uint32_t* pixels = nullptr;
  int32_t width = 0, height = 0;
};

// Sets the drag image: the picture scaled to n x n (n = size, at least 32),
// the label without its inline icons, the item count. No picture and no
// label: the drag image is cleared.
void create_drag_image(int32_t size, int32_t count, const DragPicture* picture, const char16_t* label);
void clear_drag_image();

// The number of marked rows of a text list or icon list in a multi-select
// state, *first the first of them; otherwise 1 and *first = row.
int32_t count_selected_items(obj_rec* object, int32_t row, int32_t* first);

// In the list `object_id` of the window: mode 1 marks `element` as the drop
// position, 0 clears it; any other mode scrolls the list one step when the
// pointer has rested 200 ms within 32 pixels of the view's edge (then every
// 100 ms). 1 when something changed, else 0; -1 for no such list.
int32_t show_drop_target(int32_t window, int32_t object_id, int32_t element, int32_t mode);
// Forgets the zone timer of the scrolling (a drag ended).
void reset_drop_scrolling();

}  // namespace qe
